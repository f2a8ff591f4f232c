# Runs into an instruction the interpreter does not execute (DADDU), which
# stops the machine with a report.
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        li      $t0, 7
        RESULT  $t0, 0
        daddu   $t1, $t0, $t0
        RESULT  $t0, 4                  # not reached while the report stands
        DONE
