# The smallest program: proves the header, the boot code and the copy into
# RDRAM work, by leaving a marker and a copy of its own first word.
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        li      $t0, 0x600DB007
        RESULT  $t0, 0
        la      $t1, _start
        lw      $t2, 0($t1)
        RESULT  $t2, 4
        RESULT  $sp, 8
        DONE
