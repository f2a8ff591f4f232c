# Streams audio buffers the way a game does: keeps the audio interface's
# two slots filled and counts AI interrupts, until 50 buffers have ended.
# The four buffers it cycles through (RDRAM 0x200000, 16 KB) hold word k =
# (2k + 1) << 16 | (2k + 2): the left and right samples 2k + 1 and 2k + 2.
#   RESULTS+0   0xA0D10 when done
#   RESULTS+4   AI interrupts taken
#   RESULTS+8   buffers handed to the interface
        .include "boot/testlib.inc"

        EXCEPTION_VECTOR handler

        .text
        .globl  _start
_start:
        lui     $t2, 0xA020             # RDRAM 0x200000, uncached
        li      $t3, 4096               # words
        li      $t4, 0x00010002
        lui     $t5, 0x0002
        ori     $t5, $t5, 0x0002
fill:   sw      $t4, 0($t2)
        addu    $t4, $t4, $t5
        addiu   $t3, $t3, -1
        bne     $t3, $zero, fill
        addiu   $t2, $t2, 4             # delay slot
        li      $t0, 0x0020             # set the AI mask
        li      $t1, MI_INTR_MASK_REG
        sw      $t0, 0($t1)
        li      $t0, 0x0401
        mtc0    $t0, $12
        li      $t1, AI_DACRATE_REG
        li      $t0, 1103
        sw      $t0, 0($t1)
        li      $t1, AI_BITRATE_REG
        li      $t0, 15
        sw      $t0, 0($t1)
        lui     $s0, %hi(RESULTS)
        li      $s1, 0                  # buffers handed over
loop:
        lw      $t0, %lo(RESULTS + 4)($s0)
        sltiu   $t0, $t0, 50
        beq     $t0, $zero, done
        nop
        li      $t1, AI_STATUS_REG
        lw      $t0, 0($t1)
        bltz    $t0, loop               # full: wait for a slot
        nop
        andi    $t2, $s1, 3
        sll     $t2, $t2, 12
        lui     $t3, 0x0020
        addu    $t2, $t2, $t3
        li      $t1, AI_DRAM_ADDR_REG
        sw      $t2, 0($t1)
        li      $t1, AI_LEN_REG
        li      $t0, 0x400
        sw      $t0, 0($t1)
        addiu   $s1, $s1, 1
        sw      $s1, %lo(RESULTS + 8)($s0)
        b       loop
        nop
done:
        li      $t0, 0xA0D10
        sw      $t0, %lo(RESULTS)($s0)
        DONE

handler:
        li      $k0, MI_INTR_REG
        lw      $k1, 0($k0)
        andi    $k1, $k1, 0x04          # AI
        beq     $k1, $zero, 1f
        nop
        COUNT   4
        li      $k0, AI_STATUS_REG      # acknowledge
        sw      $zero, 0($k0)
1:      eret
