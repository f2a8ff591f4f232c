# The RSP end to end: the CPU copies microcode into IMEM with an SP DMA,
# puts inputs into DMEM and starts the RSP, which works through scalar,
# vector, coprocessor 0 and RDP cases and leaves its results in DMEM. The
# CPU copies DMEM 0x000-0x0FF to RESULTS and adds what it sees itself.
        .include "boot/testlib.inc"
        .include "rsplib.inc"

        .equ IMAGE, 0xA0200000          # the RDP's colour image

        .text
        .globl  _start
_start:
        # The SP and DP lines reach MI_INTR_REG (Status IM2) but are not taken.
        li      $t0, 0x400
        mtc0    $t0, $12
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x802
        sw      $t1, 0($t0)

        SP_DMA_IN 0x04001000, rsp_code, 0x1000

        # Inputs.
        li      $t0, DMEM
        li      $t1, 0xAAAA0000
        sw      $t1, 0x000($t0)
        li      $t1, 0xBBBB0004
        sw      $t1, 0x004($t0)
        li      $t1, 0x80C1D2E3
        sw      $t1, 0xFFC($t0)
        li      $t1, 0x10111213
        sw      $t1, 0xFF8($t0)
        la      $t2, vectors
        addiu   $t3, $t0, 0x800
        addiu   $t4, $t2, 0x40
1:      lw      $t1, 0($t2)
        sw      $t1, 0($t3)
        addiu   $t2, $t2, 4
        bne     $t2, $t4, 1b
        addiu   $t3, $t3, 4
        la      $t2, rdp_commands
        addiu   $t3, $t0, 0xC00
        addiu   $t4, $t2, 0x20
1:      lw      $t1, 0($t2)
        sw      $t1, 0($t3)
        addiu   $t2, $t2, 4
        bne     $t2, $t4, 1b
        addiu   $t3, $t3, 4
        li      $t0, SP_SEMAPHORE_REG
        lw      $zero, 0($t0)           # takes the semaphore: 1

        RSP_RUN 0x105                   # clear halt and broke, interrupt on break

        li      $t0, DMEM
        lui     $t2, %hi(RESULTS)
        addiu   $t2, $t2, %lo(RESULTS)
        addiu   $t4, $t0, 0x100
1:      lw      $t1, 0($t0)
        sw      $t1, 0($t2)
        addiu   $t0, $t0, 4
        bne     $t0, $t4, 1b
        addiu   $t2, $t2, 4
        li      $t0, SP_STATUS_REG
        lw      $t1, 0($t0)
        RESULT  $t1, 0x100
        li      $t0, SP_PC_REG
        lw      $t1, 0($t0)
        RESULT  $t1, 0x104
        li      $t0, MI_INTR_REG
        lw      $t1, 0($t0)
        RESULT  $t1, 0x108
        li      $t0, IMAGE
        lw      $t1, 0($t0)
        RESULT  $t1, 0x10C
        lw      $t1, 4($t0)
        RESULT  $t1, 0x110
        lw      $t1, 8($t0)
        RESULT  $t1, 0x114
        li      $t1, 0x600DD0E5
        RESULT  $t1, 0x118
        DONE

        .balign 8
vectors:
        .hword  0x4000, 0x8000, 0x7FFF, 0x8000, 0x00FF, 0x0000, 0x0001, 0x0000  # v1
        .hword  0x4000, 0x8000, 0x0001, 0xFFFF, 0xFF00, 0x0001, 0x0000, 0x0000  # v2
        .hword  0x0001, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000  # v8
        .hword  0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x0F0F  # v11
rdp_commands:
        .word   0xFF10013F, 0x00200000  # colour image: 16-bit, 320 wide
        .word   0xF7000000, 0xF00FF00F  # fill colour
        .word   0xF600C000, 0x00000000  # fill rectangle: x 0..3, row 0
        .word   0xE9000000, 0x00000000  # sync full
dma_source:
        .word   0xC0DE1234, 0x5678ABCD

# --- the microcode --------------------------------------------------------
# J and JAL take IMEM offsets from their target's address bits 11..2, so
# the block is placed on a 4 KB boundary and copied to IMEM offset 0.
        .balign 4096
rsp_code:
        bnez    $20, finish             # after the fetch wrapped round
        nop
        j       main
        nop

        .org    rsp_code + 0x100
call:   jal     sub                     # link: 0x04001108
        addiu   $7, $0, 1               # delay slot
        sw      $31, 0x0C($0)           # 0x108: JR comes back here
        sw      $6, 0x10($0)
        j       after_call
        sw      $7, 0x98($0)
sub:    jr      $31
        addiu   $6, $0, 0x108           # delay slot

main:
        addiu   $9, $0, 0xFF8
        LQV     10, 0, 9                # words from 0xFF8, 0xFFC, 0x000, 0x004
        addiu   $9, $0, 0x800
        LQV     1, 0, 9
        LQV     2, 1, 9
        LQV     8, 2, 9
        LQV     11, 3, 9
        LDV     11, 4, 0, 9             # el 4: loads nothing

        # A taken branch runs its delay slot first.
        beq     $0, $0, 1f
        addiu   $1, $0, 5
        addiu   $1, $1, 100
1:      addiu   $2, $1, 1
        sw      $2, 0x00($0)
        # REGIMM rt 19 not taken: its delay slot is skipped.
        addiu   $3, $0, -1
        bgezall $3, 1f
        addiu   $4, $0, 7
        addiu   $5, $0, 9
1:      sw      $4, 0x04($0)
        sw      $5, 0x08($0)

        # Loads wrap within DMEM.
        addiu   $13, $0, -4
        lw      $14, 0($13)
        sw      $14, 0x14($0)
        lb      $15, 0($13)
        sw      $15, 0x18($0)
        lbu     $15, 0($13)
        sw      $15, 0x1C($0)
        addiu   $0, $0, 55
        sw      $0, 0x20($0)
        mfc0    $16, $7                 # the semaphore, left as it is
        sw      $16, 0x24($0)

        # An SP DMA from the RSP, done at once.
        la      $12, dma_source
        mtc0    $12, $1
        addiu   $12, $0, 0xA00
        mtc0    $12, $0
        addiu   $12, $0, 7
        mtc0    $12, $2
        lw      $12, 0xA04($0)
        sw      $12, 0xA0($0)

        # Vector unit.
        VMULF   3, 1, 2
        SQV     3, 3, 0                 # 0x030
        VADD    4, 1, 2
        SQV     4, 4, 0                 # 0x040
        VNAND   5, 1, 2
        SQV     5, 5, 0                 # 0x050
        VSUBC   6, 1, 2
        cfc2    $17, $0
        sw      $17, 0xB0($0)
        VSUB    7, 1, 2
        SQV     7, 6, 0                 # 0x060
        cfc2    $17, $0
        sw      $17, 0xB4($0)
        VRCPH   13, 0, 8, 0             # div_in = 1 (div_out is left from before)
        VRCPL   9, 1, 8, 1              # x = 0x10000: 0x8000
        VRCPH   9, 2, 8, 1              # div_in = 0
        VRCPL   9, 3, 8, 0              # x = 1: 0x7FFFC1ED
        VRCPH   9, 4, 8, 7
        SQV     9, 7, 0                 # 0x070
        SQV     10, 8, 0                # 0x080
        SQV     11, 9, 0                # 0x090 (0x098 is overwritten by JAL's slot)
        addiu   $11, $0, 0x1234
        MTC2    11, 12, 14
        MFC2    10, 12, 15
        sw      $10, 0x2C($0)

        # The RDP: four commands, one DPC_END_REG write each.
        addiu   $18, $0, 0xC00
        mtc0    $18, $8
        addiu   $18, $18, 8
        mtc0    $18, $9
        addiu   $18, $18, 8
        mtc0    $18, $9
        addiu   $18, $18, 8
        mtc0    $18, $9
        addiu   $18, $18, 8
        mtc0    $18, $9

        j       call
        nop
after_call:
        j       wrap
        nop

finish: sw      $20, 0x28($0)
        break

        .org    rsp_code + 0xFFC
wrap:   addiu   $20, $0, 1              # the next fetch is IMEM offset 0
