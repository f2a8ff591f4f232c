# Header and boot code of our test programs. The machine copies the first
# 4 KB of the cartridge into DMEM and starts at 0xA4000040; this code copies
# the exception vectors and the program into RDRAM and jumps to _start.

        .set noreorder
        .set noat

        .section .header, "a"
        .word   0x80371240              # magic: big-endian image
        .word   0x0000000F              # clock rate
        .word   _start                  # entry point
        .word   0x00001444              # release
        .word   0x4D4F5256              # CRC 1 ("MORV")
        .word   0x414E4521              # CRC 2 ("ANE!")
        .word   0, 0

        .section .header_tail, "a"
        .byte   0, 0, 0, 0, 0, 0, 0
        .byte   'N'                     # manufacturer
        .byte   'M', 'V'                # cartridge ID
        .byte   'E'                     # country
        .byte   0                       # version

        .section .boot, "ax"
        .globl  _boot
_boot:
        mtc0    $zero, $12              # Status: interrupts off, RAM vectors
        lui     $t0, 0xB000
        ori     $t0, $t0, 0x1000        # vectors in the cartridge
        la      $t1, __vectors_start
        la      $t2, __vectors_end
        bal     copy
        nop
        lui     $t0, 0xB000
        ori     $t0, $t0, 0x1100        # program in the cartridge
        la      $t1, __program_start
        la      $t2, __program_end
        bal     copy
        nop
        la      $sp, 0x803FFFF0
        la      $t0, _start
        jr      $t0
        nop

# Copies words from t0 to t1 until t1 reaches t2.
copy:
        beq     $t1, $t2, 2f
        nop
1:      lw      $t3, 0($t0)
        addiu   $t0, $t0, 4
        sw      $t3, 0($t1)
        addiu   $t1, $t1, 4
        bne     $t1, $t2, 1b
        nop
2:      jr      $ra
        nop
