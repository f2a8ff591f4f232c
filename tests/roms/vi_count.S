# Counts vertical retraces in an interrupt handler: the VI line is unmasked
# in the MI and the CPU, and every retrace bumps the count at RESULTS.
        .include "boot/testlib.inc"

        EXCEPTION_VECTOR handler

        .text
        .globl  _start
_start:
        li      $t0, 0x0080             # set the VI mask bit
        li      $t1, MI_INTR_MASK_REG
        sw      $t0, 0($t1)
        li      $t0, 0x0401             # IE and the MI line (IM2)
        mtc0    $t0, $12
        DONE

handler:
        COUNT   0
        li      $k0, VI_CURRENT_REG     # acknowledge the retrace
        sw      $zero, 0($k0)
        eret
