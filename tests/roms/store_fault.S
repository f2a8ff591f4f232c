# Counts up for a while, then stores past the 4 MB of RDRAM: the host fault
# must end only the emulation thread, with a message naming the address.
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        li      $t0, 0
        li      $t1, 1000
1:      addiu   $t0, $t0, 1
        bne     $t0, $t1, 1b
        nop
        RESULT  $t0, 0
        lui     $t2, 0x8080             # physical 0x00800000
        sw      $t0, 0($t2)
        RESULT  $t0, 4                  # never reached
        DONE
