# The floating-point unit as programs use it: register pairs of doubles,
# conversions to integers, comparisons and the BC1 branches, the control
# registers, and loads and stores.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 0xFA11 when a branch went the wrong way
#   0x10, 0x14 F2, F3 after LDC1 of 1.0; 0x18, 0x1C F4, F5 after ADD.D F4,F2,F2
#   0x20 CVT.W.S 2.5, 0x24 CVT.W.S 3.5, 0x28 TRUNC.W.S -2.7, 0x2C CVT.W.S -2.5
#   0x30 FCSR after C.LT.S with a NaN
#   0x34 bits of the BC1 fall-through paths and slots that ran
#   0x38 CFC1 FCR30 after CTC1 to it, 0x3C FCSR after CTC1 of all ones
#   0x40 CFC1 FCR0
#   0x44 F31, 0x48 F0, 0x4C F1 after LDC1 F31
#   0x50 doubleword stored by SDC1 F31
#   0x58 word stored by SWC1

        .include "boot/testlib.inc"
        .set    fp=64                   # odd registers are used on purpose

        .text
        .balign 8
data:
d_one:          .quad   0x3FF0000000000000
d_pair:         .quad   0xAAAAAAAABBBBBBBB
s_2_5:          .word   0x40200000
s_3_5:          .word   0x40600000
s_minus_2_7:    .word   0xC02CCCCD
s_minus_2_5:    .word   0xC0200000
s_nan:          .word   0x7FC00000
s_one:          .word   0x3F800000
s_two:          .word   0x40000000

        .globl  _start
_start:
        la      $t0, d_one
        ldc1    $f2, 0($t0)
        mfc1    $t0, $f2
        RESULT  $t0, 0x10
        mfc1    $t0, $f3
        RESULT  $t0, 0x14
        add.d   $f4, $f2, $f2
        mfc1    $t0, $f4
        RESULT  $t0, 0x18
        mfc1    $t0, $f5
        RESULT  $t0, 0x1C

        la      $t0, s_2_5
        lwc1    $f6, 0($t0)
        cvt.w.s $f7, $f6
        mfc1    $t0, $f7
        RESULT  $t0, 0x20
        la      $t0, s_3_5
        lwc1    $f6, 0($t0)
        cvt.w.s $f7, $f6
        mfc1    $t0, $f7
        RESULT  $t0, 0x24
        la      $t0, s_minus_2_7
        lwc1    $f6, 0($t0)
        trunc.w.s $f7, $f6
        mfc1    $t0, $f7
        RESULT  $t0, 0x28
        la      $t0, s_minus_2_5
        lwc1    $f6, 0($t0)
        cvt.w.s $f7, $f6
        mfc1    $t0, $f7
        RESULT  $t0, 0x2C

# A NaN makes C.LT true; BC1T then branches.
        la      $t0, s_nan
        lwc1    $f8, 0($t0)
        la      $t0, s_one
        lwc1    $f9, 0($t0)
        la      $t0, s_two
        lwc1    $f10, 0($t0)
        move    $t1, $zero
        c.lt.s  $f8, $f9
        cfc1    $t0, $31
        RESULT  $t0, 0x30
        bc1t    1f                      # taken
        nop
        ori     $t1, $t1, 0x01
1:      c.lt.s  $f10, $f9               # 2 < 1: false, clears the bit
        bc1t    1f                      # not taken
        nop
        ori     $t1, $t1, 0x02
1:      bc1f    1f                      # taken
        nop
        ori     $t1, $t1, 0x04
1:      bc1tl   fail                    # not taken: slot skipped
        ori     $t1, $t1, 0x08
        bc1fl   1f                      # taken: slot runs
        ori     $t1, $t1, 0x10
1:      c.le.s  $f9, $f9                # 1 <= 1
        bc1fl   fail                    # not taken
        ori     $t1, $t1, 0x20
        c.eq.s  $f9, $f10               # 1 == 2: false
        bc1tl   fail
        ori     $t1, $t1, 0x40
        RESULT  $t1, 0x34

# Only FCR31 can be written, with all 32 bits; FCR0 names the unit.
        li      $t0, 0x12345678
        ctc1    $t0, $30
        cfc1    $t1, $30
        RESULT  $t1, 0x38
        li      $t0, -1
        ctc1    $t0, $31
        cfc1    $t1, $31
        RESULT  $t1, 0x3C
        ctc1    $zero, $31
        cfc1    $t1, $0
        RESULT  $t1, 0x40

# A double named by F31 pairs it with F0; F1 is not touched.
        li      $t0, 0x5A5A5A5A
        mtc1    $t0, $f1
        la      $t0, d_pair
        ldc1    $f31, 0($t0)
        mfc1    $t0, $f31
        RESULT  $t0, 0x44
        mfc1    $t0, $f0
        RESULT  $t0, 0x48
        mfc1    $t0, $f1
        RESULT  $t0, 0x4C
        li      $t0, 0x01234567
        mtc1    $t0, $f31
        li      $t0, 0x89ABCDEF
        mtc1    $t0, $f0
        li      $t0, RESULTS
        sdc1    $f31, 0x50($t0)
        swc1    $f6, 0x58($t0)

        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

fail:
        li      $t0, 0xFA11
        RESULT  $t0, 4
        DONE
