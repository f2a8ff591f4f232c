# A stage for instructions the machine reports instead of executing. The
# test writes the instruction under test into the cartridge at `probe`
# (always 0x80000440, cartridge offset 0x1140) before the program starts.
# A timer interrupt 2000 counts after the start skips the probe, so a
# program whose probe is silently retried still finishes.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 1 when execution went past the probe
#   0x08 EPC of the timer interrupt

        .include "boot/testlib.inc"

        .section .vectors, "ax"
        j       timer
        nop

        .text
        .globl  _start
_start:
        mfc0    $t0, $9
        addiu   $t0, $t0, 2000
        mtc0    $t0, $11                # Compare
        li      $t0, 0x8001             # IE | IM7
        mtc0    $t0, $12
        j       probe
        nop

        .org    0x40
probe:  nop
        li      $t0, 1
        RESULT  $t0, 4
        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

timer:
        mfc0    $k0, $14
        RESULT  $k0, 8
        addiu   $k0, $k0, 4             # step over the probe
        mtc0    $k0, $14
        mtc0    $zero, $11
        eret
