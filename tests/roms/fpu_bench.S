# An FPU-bound program that never ends, for measuring the interpreter on
# floating-point code: the escape-time iteration z = z^2 + c of a fractal,
# in doubles kept in odd register pairs, over three grids of c taken in
# turn. The first lies where such pictures are drawn; the second is scaled
# down to where every product and many sums are denormal, the third up to
# where the squares overflow to infinity and their differences are NaN, as
# programs that compute on uninitialised or misread doubles do all the
# time. Each point also goes through a division, a square root and the
# conversions to single precision and back.
#
# Results: +0 points done, +4 iterations done, +8 the last |z|^2's upper
# word.
        .include "boot/testlib.inc"
        .set    fp=64                   # odd registers are used on purpose

        .equ ITERATIONS, 24             # per point at most
        .equ POINTS, 16                 # per row of a grid

        .text
        .balign 8
constants:
c_start:        .double -2.0            # first c of a row, real part
c_imag:         .double 0.625           # imaginary part of every c
c_step:         .double 0.1875
escape:         .double 4.0
two:            .double 2.0
scales:         .double 1.0             # the three grids
                .quad   0x0000000400000000      # 2^-1040, itself denormal
                .quad   0x6570000000000000      # 2^600

        .globl  _start
_start:
        la      $s0, constants
        li      $s1, 0                  # points done
        li      $s2, 0                  # iterations done
        li      $s3, 0                  # grid: 0, 8, 16
        ldc1    $f7, 24($s0)            # escape
        ldc1    $f9, 32($s0)            # 2.0

grid:
        addu    $t1, $s0, $s3
        ldc1    $f25, 40($t1)           # this grid's scale
        ldc1    $f1, 0($s0)
        mul.d   $f1, $f1, $f25          # c real
        ldc1    $f3, 8($s0)
        mul.d   $f3, $f3, $f25          # c imaginary
        ldc1    $f5, 16($s0)
        mul.d   $f5, $f5, $f25          # step
        li      $s4, POINTS

point:
        mov.d   $f11, $f1               # z = c
        mov.d   $f13, $f3
        li      $t0, ITERATIONS
iterate:
        mul.d   $f15, $f11, $f11        # re^2
        mul.d   $f17, $f13, $f13        # im^2
        mul.d   $f19, $f11, $f13        # re im
        sub.d   $f21, $f15, $f17
        add.d   $f11, $f21, $f1         # re' = re^2 - im^2 + c re
        add.d   $f19, $f19, $f19
        add.d   $f13, $f19, $f3         # im' = 2 re im + c im
        add.d   $f23, $f15, $f17        # |z|^2
        c.lt.d  $f7, $f23
        bc1t    escaped                 # out of the circle (or NaN)
        addiu   $s2, $s2, 1
        addiu   $t0, $t0, -1
        bgtz    $t0, iterate
        nop
escaped:
        div.d   $f27, $f23, $f9         # a division, a root, and the trip
        sqrt.d  $f29, $f27              # through single precision
        cvt.s.d $f31, $f29
        cvt.d.s $f27, $f31
        add.d   $f29, $f29, $f27
        mfc1    $t2, $f24
        RESULT  $t2, 8
        add.d   $f1, $f1, $f5           # next c
        addiu   $s1, $s1, 1
        RESULT  $s1, 0
        RESULT  $s2, 4
        addiu   $s4, $s4, -1
        bgtz    $s4, point
        nop
        addiu   $s3, $s3, 8             # next grid
        li      $t2, 24
        bne     $s3, $t2, grid
        nop
        b       grid
        li      $s3, 0
