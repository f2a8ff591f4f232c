# Interrupts through the event queue: the vertical retrace with and without
# its MI mask, idle loops that skip time to the next event, the end of a
# cartridge DMA, Count/Compare, and events that Count has already passed.
# Every interrupt goes through the vector to `intr`, which records Count
# (first thing, 3 counts after the event: vector jump, its slot, the mfc0),
# EPC, Cause, Status and MI_INTR_REG at $s0, acknowledges the VI and PI
# lines and resumes at $s1.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 0xFA11 when execution went somewhere it must not
#   0x10 Count just before the MI mask write of stage 1
#   0x14 MI_INTR_REG two instructions after that write
#   0x18, 0x1C delay slots run by the idle loops of stages 2 and 3
#   0x20 + 0x20 * n: record of interrupt n (stages 2-9 below, n = 0-7):
#        Count, EPC, Cause, Status, MI_INTR_REG
#   0x120 Count just before the MI mask write of stage 4
#   0x124 instructions run after the DMA start of stage 6
#   0x128 Cause after MTC0 Compare 0 in stage 8
#   0x130.. addresses: idle J, idle BEQ, after the stage 4 mask write,
#        DMA start, branch of stage 7, MTC0 Compare, MTC0 Count

        .include "boot/testlib.inc"

        .equ RECORDS, RESULTS + 0x20

        .section .vectors, "ax"
        jr      $k1
        nop

        .macro EXPECT n, resume
        li      $s0, RECORDS + 0x20 * \n
        la      $s1, \resume
        .endm

        .macro SITE label, offset
        la      $t9, \label
        RESULT  $t9, \offset
        .endm

        .text
        .globl  _start
_start:
        la      $k1, intr
        SITE    idle_j, 0x130
        SITE    idle_b, 0x134
        SITE    after4, 0x138
        SITE    site6, 0x13C
        SITE    site7, 0x140
        SITE    site8, 0x144
        SITE    site9, 0x148

# Stage 1, interrupts off (IM2 only, no MI mask): a finished PI DMA and the
# first retrace are both buffered. One mask write lets both through at the
# same count, and both are delivered, one pass each.
        li      $t0, 0x0400
        mtc0    $t0, $12
        li      $t0, PI_DRAM_ADDR_REG
        li      $t1, 0x00300000
        sw      $t1, 0($t0)
        li      $t1, 0x10000000
        sw      $t1, 4($t0)
        li      $t1, 7
        sw      $t1, 0xC($t0)           # PI_WR_LEN_REG: 8 bytes
        li      $t2, 630000             # past the first retrace at 625000
1:      mfc0    $t0, $9
        sltu    $t1, $t0, $t2
        bnez    $t1, 1b
        nop
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x0280             # set VI, set PI
        li      $t5, MI_INTR_REG
        mfc0    $t3, $9
        sw      $t1, 0($t0)
        nop
        lw      $t4, 0($t5)
        RESULT  $t3, 0x10
        RESULT  $t4, 0x14
        li      $t0, VI_CURRENT_REG
        sw      $zero, 0($t0)           # acknowledge VI
        li      $t0, PI_STATUS_REG
        li      $t1, 2
        sw      $t1, 0($t0)             # acknowledge PI

# Stage 2: interrupts on; J to itself waits for the next retrace, which the
# mask write above rescheduled 625000 counts after itself. The idle loop
# never runs its slot.
        EXPECT  0, 2f
        li      $t0, 0x0401             # IE | IM2
        mtc0    $t0, $12
        move    $t9, $zero
idle_j: j       idle_j
        addiu   $t9, $t9, 1
2:      RESULT  $t9, 0x18

# Stage 3: BEQ $0, $0, -1 idles the same way; the retrace comes 625000
# counts after the last one.
        EXPECT  1, 2f
        move    $t9, $zero
idle_b: beq     $zero, $zero, idle_b
        addiu   $t9, $t9, 1
2:      RESULT  $t9, 0x1C

# Stage 4: with the VI masked the next retrace is buffered; unmasking
# delivers it before the next instruction.
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x0040             # clear VI
        sw      $t1, 0($t0)
        li      $t4, RECORDS + 0x20
        lw      $t2, 0($t4)             # Count in the stage 3 handler
        li      $t3, 625100
        addu    $t2, $t2, $t3
1:      mfc0    $t0, $9
        sltu    $t1, $t0, $t2
        bnez    $t1, 1b
        nop
        EXPECT  2, 2f
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x0080             # set VI
        mfc0    $t3, $9
        sw      $t1, 0($t0)
after4: j       fail
        nop
2:      RESULT  $t3, 0x120

# Stage 5: the retrace period restarted at the delivery of the buffered one.
        EXPECT  3, 2f
1:      j       1b
        nop
2:

# Stage 6: a DMA of 0x10000 bytes takes two slices; its interrupt comes
# before the second instruction after the DMA was started.
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x0200             # set PI
        sw      $t1, 0($t0)
        li      $t0, PI_DRAM_ADDR_REG
        li      $t1, 0x00200000
        sw      $t1, 0($t0)
        li      $t1, 0x10000000
        sw      $t1, 4($t0)
        li      $t1, 0xFFFF
        EXPECT  4, 2f
        move    $t8, $zero
site6:  sw      $t1, 0xC($t0)
        addiu   $t8, $t8, 1
        addiu   $t8, $t8, 1
        j       fail
        nop
2:      RESULT  $t8, 0x124

# Stage 7: a timer interrupt due when the delay slot of a taken branch is
# next: EPC names the branch, BD is set and the branch target is dropped.
        EXPECT  5, 2f
        li      $t0, 0x8001             # IE | IM7
        mtc0    $t0, $12
        mfc0    $t0, $9
        addiu   $t0, $t0, 3
        mtc0    $t0, $11                # due just after the branch
site7:  beq     $zero, $zero, fail
        nop
        j       fail
        nop

# Stage 8: Compare 0 clears IP7; a Compare below Count interrupts before
# the next instruction.
2:      EXPECT  6, 2f
        mtc0    $zero, $11
        mfc0    $t0, $13
        RESULT  $t0, 0x128
        li      $t0, 1
site8:  mtc0    $t0, $11
        j       fail
        nop

# Stage 9: MTC0 Count moves Count past a queued Compare event, which is
# then delivered at once instead of being lost.
2:      EXPECT  7, 2f
        mfc0    $t0, $9
        addiu   $t1, $t0, 200
        mtc0    $t1, $11
        li      $t2, 100000
        addu    $t0, $t0, $t2
site9:  mtc0    $t0, $9
        j       fail
        nop

2:      li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

intr:
        mfc0    $k0, $9
        sw      $k0, 0($s0)
        mfc0    $k0, $14
        sw      $k0, 4($s0)
        mfc0    $k0, $13
        sw      $k0, 8($s0)
        mfc0    $k0, $12
        sw      $k0, 12($s0)
        lui     $k0, 0xA430
        lw      $k0, 8($k0)             # MI_INTR_REG
        sw      $k0, 16($s0)
        lui     $k0, 0xA440
        sw      $zero, 0x10($k0)        # VI_CURRENT_REG: acknowledge VI
        lui     $k0, 0xA460
        li      $at, 2
        sw      $at, 0x10($k0)          # PI_STATUS_REG: acknowledge PI
        mtc0    $s1, $14
        eret

fail:
        li      $t0, 0xFA11
        RESULT  $t0, 4
        DONE
