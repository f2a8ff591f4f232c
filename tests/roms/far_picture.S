# Points the video registers at a 640x480 16-bit frame buffer that would run
# past the end of RDRAM: the picture must come out black, not crash.
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        li      $t0, VI_ORIGIN_REG
        li      $t1, 0x003C0000
        sw      $t1, 0($t0)
        li      $t0, VI_WIDTH_REG
        li      $t1, 640
        sw      $t1, 0($t0)
        li      $t0, VI_STATUS_REG
        li      $t1, 0x3202
        sw      $t1, 0($t0)
        DONE
