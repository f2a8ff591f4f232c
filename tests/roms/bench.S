# A CPU-bound program that never ends, for measuring the interpreter's
# speed: ALU work, taken and untaken branches with delay slots, RDRAM loads
# and stores, and some multiplies and divides, in proportions like a game's
# inner loops.
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        la      $s0, buffer
        li      $s1, 0x12345678         # running value
        li      $s2, 0                  # outer counter
outer:
        li      $t0, 64                 # inner iterations
        move    $t1, $s0
inner:
        lw      $t2, 0($t1)             # RDRAM load
        addu    $t2, $t2, $s1
        xor     $t3, $t2, $t0
        sll     $t4, $t3, 3
        srl     $t5, $t3, 5
        or      $t4, $t4, $t5
        sw      $t4, 0($t1)             # RDRAM store
        andi    $t6, $t4, 1
        beq     $t6, $zero, even        # taken about half the time
        addiu   $t1, $t1, 4             # delay slot
        subu    $s1, $s1, $t4
        slt     $t7, $s1, $t4
        bne     $t7, $zero, skip        # data dependent
        nop
        addiu   $s1, $s1, 17
skip:
        b       next
        lui     $t8, 0x0001             # delay slot
even:
        addu    $s1, $s1, $t3
        sltu    $t7, $t3, $s1
        lh      $t9, 2($t1)
        sb      $t7, 1($t1)
next:
        addiu   $t0, $t0, -1
        bgtz    $t0, inner
        nop
        multu   $s1, $t4
        mflo    $t2
        mfhi    $t3
        addu    $s1, $s1, $t2
        ori     $t5, $t3, 1
        divu    $s1, $t5
        mflo    $t6
        addu    $s1, $s1, $t6
        addiu   $s2, $s2, 1
        RESULT  $s2, 0
        j       outer
        nop

        .data
        .align  4
buffer:
        .space  256
