# Draws a known picture: a 320x240 16-bit frame buffer at 0x80200000 whose
# pixel (x, y) is ((x & 31) << 11) | ((y & 31) << 6) | ((x + y) & 31) << 1 | 1,
# then points the video registers at it.
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        lui     $s0, 0x8020             # frame buffer
        li      $s1, 0                  # y
row:
        li      $s2, 0                  # x
pixel:
        andi    $t0, $s2, 31
        sll     $t0, $t0, 11
        andi    $t1, $s1, 31
        sll     $t1, $t1, 6
        or      $t0, $t0, $t1
        addu    $t1, $s1, $s2
        andi    $t1, $t1, 31
        sll     $t1, $t1, 1
        or      $t0, $t0, $t1
        ori     $t0, $t0, 1
        sh      $t0, 0($s0)
        addiu   $s0, $s0, 2
        addiu   $s2, $s2, 1
        li      $t2, 320
        bne     $s2, $t2, pixel
        nop
        addiu   $s1, $s1, 1
        li      $t2, 240
        bne     $s1, $t2, row
        nop
        li      $t0, VI_ORIGIN_REG
        lui     $t1, 0x0020
        sw      $t1, 0($t0)
        li      $t0, VI_WIDTH_REG
        li      $t1, 320
        sw      $t1, 0($t0)
        li      $t0, VI_STATUS_REG
        li      $t1, 0x320E             # 16-bit pixels
        sw      $t1, 0($t0)
        DONE
