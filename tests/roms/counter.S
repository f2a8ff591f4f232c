# Counts loop iterations in T0 forever: three instructions per iteration,
# so the count of executed instructions and T0 move in lockstep. Pausing,
# resuming and stepping must never lose or repeat an instruction.
        .include "boot/testlib.inc"

        .text
        .globl  _start
        .globl  loop
_start:
        move    $t0, $zero
loop:
        addiu   $t0, $t0, 1
        b       loop
        nop
