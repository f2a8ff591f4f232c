# A homebrew project's test program as CI runs it: it says what it does
# through the IS-Viewer, checks a few things and leaves its verdict in
# register 30, -1 for "all passed" or the number of the check that failed.
        .include "boot/testlib.inc"
        .include "isviewer.inc"

        STRING  hello, "homebrew: 3 checks\n"
        STRING  ok1, "check 1 ok: 6 * 7 = 42\n"
        STRING  ok2, "check 2 ok: RDRAM keeps a word\n"
        STRING  ok3, "check 3 ok: 1 + 2 + ... + 100 = 5050\n"
        STRING  passed, "all checks passed\n"
        STRING  failed, "a check failed, see r30\n"

        .text
        .globl  _start
_start:
        move    $30, $zero
        PRINT   hello

        li      $30, 1                  # the check that runs
        li      $t0, 6
        li      $t1, 7
        multu   $t0, $t1
        mflo    $t2
        li      $t3, 42
        bne     $t2, $t3, fail
        nop
        PRINT   ok1

        li      $30, 2
        li      $t0, 0x5A5AA5A5
        RESULT  $t0, 0
        lui     $t1, %hi(RESULTS)
        lw      $t2, %lo(RESULTS)($t1)
        bne     $t0, $t2, fail
        nop
        PRINT   ok2

        li      $30, 3
        li      $t0, 100
        move    $t1, $zero
sum:    addu    $t1, $t1, $t0
        addiu   $t0, $t0, -1
        bnez    $t0, sum
        nop
        li      $t2, 5050
        bne     $t1, $t2, fail
        nop
        PRINT   ok3

        PRINT   passed
        li      $30, -1
        DONE

fail:   PRINT   failed
        DONE
