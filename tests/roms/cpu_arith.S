# Integer arithmetic on the 32-bit registers and their 64-bit view: divide
# and multiply, the 64-bit instructions, and the partial-word loads and
# stores at every alignment. The C++ test holds the table of expected
# values, by offset from RESULTS; 64-bit values are stored with SD, more
# significant word first.

        .include "boot/testlib.inc"

        .equ SCRATCH, 0x80110000

# Stores the 64-bit view of \reg at RESULTS + \offset.
        .macro RESULT64 reg, offset
        lui     $at, %hi(RESULTS)
        .set push
        .set gp=64
        sd      \reg, %lo(RESULTS + \offset)($at)
        .set pop
        .endm

# Loads the doubleword at \label into the 64-bit view of \reg.
        .macro LOAD64 reg, label
        la      $at, \label
        .set push
        .set gp=64
        ld      \reg, 0($at)
        .set pop
        .endm

# LO and HI of \op \a, \b at \offset and \offset + 4.
        .macro DIVIDE op, a, b, offset
        li      $t0, \a
        li      $t1, \b
        \op     $zero, $t0, $t1
        mflo    $t2
        mfhi    $t3
        RESULT  $t2, \offset
        RESULT  $t3, \offset + 4
        .endm

        .macro MULTIPLY op, a, b, offset
        li      $t0, \a
        li      $t1, \b
        \op     $t0, $t1
        mflo    $t2
        mfhi    $t3
        RESULT  $t2, \offset
        RESULT  $t3, \offset + 4
        .endm

# The 64-bit LO and HI of \op on the doubleword at \label and the word \b.
        .macro DIVIDE64 op, label, b, offset
        LOAD64  $t0, \label
        li      $t1, \b
        \op     $zero, $t0, $t1
        mflo    $t2
        mfhi    $t3
        RESULT64 $t2, \offset
        RESULT64 $t3, \offset + 8
        .endm

        .text
        .globl  _start
_start:
        DIVIDE  div, -7, 2, 0x10
        DIVIDE  div, 7, -2, 0x18
        DIVIDE  div, 0x80000000, -1, 0x20
        DIVIDE  div, 5, 0, 0x28
        DIVIDE  div, -5, 0, 0x30
        DIVIDE  divu, 0xFFFFFFF9, 2, 0x38
        DIVIDE  divu, 7, 0, 0x40
        MULTIPLY mult, -2, 3, 0x48
        MULTIPLY multu, 0xFFFFFFFF, 0xFFFFFFFF, 0x50

# Give the destinations of the 64-bit results stale upper words, so that a
# result that forgets to write one shows.
        LOAD64  $t2, stale
        LOAD64  $t3, stale
        DIVIDE64 ddivu, d_1_0, 2, 0x60
        DIVIDE64 ddivu, d_5_3, 2, 0x70
        DIVIDE64 ddiv, d_min, -1, 0x80
        DIVIDE64 ddiv, d_minus7, 2, 0x90
        DIVIDE64 ddiv, d_pattern, 0, 0xA0

# DMULTU multiplies the lower words only.
        LOAD64  $t0, d_ffff_a
        LOAD64  $t1, d_ffff_b
        dmultu  $t0, $t1
        mflo    $t2
        mfhi    $t3
        RESULT64 $t2, 0xB0
        RESULT64 $t3, 0xB8

# ADDIU leaves the upper word alone; DADDIU carries into it.
        LOAD64  $t2, d_upper_only
        addiu   $t2, $zero, -1
        daddiu  $t3, $t2, 0
        RESULT64 $t3, 0xC0
        daddiu  $t3, $t2, 1
        RESULT64 $t3, 0xC8
        LOAD64  $t3, stale
        daddiu  $t3, $zero, -1
        RESULT64 $t3, 0xD0

# 64-bit shifts by 32 + sa.
        LOAD64  $t0, d_shift_left
        dsll32  $t2, $t0, 4
        RESULT64 $t2, 0xD8
        LOAD64  $t0, d_shift_right
        LOAD64  $t2, stale
        dsrl32  $t2, $t0, 4
        RESULT64 $t2, 0xE0
        dsra32  $t2, $t0, 4
        RESULT64 $t2, 0xE8
        LOAD64  $t0, d_positive
        dsra32  $t2, $t0, 4
        RESULT64 $t2, 0xF0

# HI and LO moves carry the whole 64-bit view.
        LOAD64  $t0, d_pattern
        mtlo    $t0
        LOAD64  $t0, d_pattern2
        mthi    $t0
        LOAD64  $t2, stale
        LOAD64  $t3, stale
        mflo    $t2
        mfhi    $t3
        RESULT64 $t2, 0xF8
        RESULT64 $t3, 0x100

# LWU zero-extends; LD and SD move both words, more significant first.
        la      $t0, w_negative
        LOAD64  $t2, stale
        lwu     $t2, 0($t0)
        RESULT64 $t2, 0x108
        LOAD64  $t2, d_pattern
        RESULT64 $t2, 0x110
        RESULT  $t2, 0x118
        addiu   $t2, $t2, 1             # a 32-bit result keeps the upper word
        RESULT64 $t2, 0x120

# LWL and LWR at every alignment, into 0xAABBCCDD, over 00 11 22 33 44 55
# 66 77.
        li      $s0, SCRATCH
        li      $t0, 0x00112233
        sw      $t0, 0($s0)
        li      $t0, 0x44556677
        sw      $t0, 4($s0)
        li      $s1, 0xAABBCCDD
        .irp    k, 0, 1, 2, 3
        move    $t2, $s1
        lwl     $t2, \k($s0)
        RESULT  $t2, 0x130 + 4 * \k
        move    $t2, $s1
        lwr     $t2, \k($s0)
        RESULT  $t2, 0x140 + 4 * \k
        .endr
        lwl     $t2, 1($s0)             # the usual unaligned pair
        lwr     $t2, 4($s0)
        RESULT  $t2, 0x150

# SWL and SWR of 0xAABBCCDD at every alignment into 00 11 22 33.
        li      $t1, 0x00112233
        .irp    k, 0, 1, 2, 3
        sw      $t1, 0($s0)
        swl     $s1, \k($s0)
        lw      $t2, 0($s0)
        RESULT  $t2, 0x160 + 4 * \k
        sw      $t1, 0($s0)
        swr     $s1, \k($s0)
        lw      $t2, 0($s0)
        RESULT  $t2, 0x170 + 4 * \k
        .endr

        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

        .balign 8
stale:          .quad   0x5A5A5A5A5A5A5A5A
d_1_0:          .quad   0x0000000100000000
d_5_3:          .quad   0x0000000500000003
d_min:          .quad   0x8000000000000000
d_minus7:       .quad   0xFFFFFFFFFFFFFFF9
d_pattern:      .quad   0x1122334455667788
d_pattern2:     .quad   0x99AABBCCDDEEFF00
d_ffff_a:       .quad   0x00001234FFFFFFFF
d_ffff_b:       .quad   0x00005678FFFFFFFF
d_upper_only:   .quad   0x1234567800000000
d_shift_left:   .quad   0x0000AAAA00000003
d_shift_right:  .quad   0x8000001000005555
d_positive:     .quad   0x7FFFFFF000005555
w_negative:     .word   0x80000000
