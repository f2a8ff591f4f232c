# A test program whose second check fails: it says so through the
# IS-Viewer and leaves 2 in register 30.
        .include "boot/testlib.inc"
        .include "isviewer.inc"

        STRING  hello, "homebrew: 2 checks\n"
        STRING  ok1, "check 1 ok\n"
        STRING  failed, "check 2 failed: 2 + 2 = 5\n"

        .text
        .globl  _start
_start:
        move    $30, $zero
        PRINT   hello
        PRINT   ok1
        li      $t0, 2
        addu    $t1, $t0, $t0
        li      $t2, 5
        beq     $t1, $t2, passed
        nop
        PRINT   failed
        li      $30, 2
        DONE
passed: li      $30, -1
        DONE
