# The demo program as it stood when the first save-state format was made,
# kept unchanged: tests/machine/data/demo_v1.mst was saved from the image
# it assembles into, and a state loads only into the image it came from.
# The demo itself (demo.S) may change; this copy must not.
#
# A first program to watch: a 320 x 240 16-bit picture drawn by the CPU at
# every vertical retrace. Bands of colour drift down the screen, a ball
# bounces around, and a diamond follows controller 1 (D-pad or stick; A
# changes its colour). The retrace interrupt counts frames; the program
# draws into one of two frame buffers while the other is shown.
#
# Without the 30 FPS limiter the machine runs many more retraces a second
# than a console would, so everything moves by fractions of a pixel a
# frame: positions are fixed point with 8 fraction bits.
#
# For tests it keeps at RESULTS: +0 diamond x, +4 diamond y, +8 frames
# counted by the interrupt handler, +12 ball x, +16 buttons last read.
        .include "boot/testlib.inc"

        .equ FB0,           0x80200000
        .equ FB1,           0x80240000
        .equ WIDTH,         320
        .equ HEIGHT,        240
        .equ PITCH,         WIDTH * 2
        .equ DIAMOND,       24              # diamond size in pixels
        .equ BALL,          16

# RGBA 5-5-5-1 pixel from 5-bit channels.
        .macro RGB r, g, b
        .hword ((\r) << 11) | ((\g) << 6) | ((\b) << 1) | 1
        .endm

# --- retrace interrupt --------------------------------------------------------

        .section .vectors, "ax"
vector:
        lui     $k0, %hi(frames)
        lw      $k1, %lo(frames)($k0)
        addiu   $k1, $k1, 1
        sw      $k1, %lo(frames)($k0)
        lui     $k0, 0xA440
        sw      $zero, 0x10($k0)        # VI_CURRENT_REG: acknowledge
        eret

# --- program -----------------------------------------------------------------

        .text
        .globl  _start
_start:
        # 320 x 240, 16 bits per pixel, showing FB0.
        lui     $t0, 0xA440
        li      $t1, FB0 & 0x1FFFFFFF
        sw      $t1, 0x04($t0)          # VI_ORIGIN_REG
        li      $t1, WIDTH
        sw      $t1, 0x08($t0)          # VI_WIDTH_REG
        li      $t1, 2
        sw      $t1, 0x00($t0)          # VI_STATUS_REG: 16-bit pixels

        # The retrace interrupt: VI in the MI mask, then IM2 and IE.
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x0080             # set VI mask
        sw      $t1, 0($t0)
        li      $t0, 0x0401             # Status: IM2 | IE
        mtc0    $t0, $12

        li      $s0, FB1                # frame buffer being drawn
        li      $s1, 0                  # frame number
        li      $s2, ((WIDTH - DIAMOND) / 2) << 8   # diamond x
        li      $s3, 150 << 8           # diamond y
        li      $s4, 40 << 8            # ball x
        li      $s5, 60 << 8            # ball y
        li      $s6, 192                # ball dx: 3/4 pixel a frame
        li      $s7, 128                # ball dy

frame:
        move    $a0, $s0
        srl     $a1, $s1, 2             # bands move a row every 4 frames
        bal     draw_background
        nop
        move    $a0, $s0
        bal     draw_title
        nop

        # The ball.
        move    $a0, $s0
        sra     $a1, $s4, 8
        sra     $a2, $s5, 8
        la      $a3, ball_shape
        li      $t8, 0xF7BD             # near white
        bal     draw_shape
        li      $t9, BALL               # rows (delay slot)

        # The diamond, yellow while A is held.
        la      $t0, buttons
        lw      $t0, 0($t0)
        li      $t8, 0x5F3F             # aqua
        srl     $t0, $t0, 16
        andi    $t0, $t0, 0x8000
        beqz    $t0, 1f
        nop
        li      $t8, 0xFFC1             # yellow
1:      move    $a0, $s0
        sra     $a1, $s2, 8
        sra     $a2, $s3, 8
        la      $a3, diamond_shape
        bal     draw_shape
        li      $t9, DIAMOND

        # Show it from the next retrace on, then draw into the other buffer.
        lui     $t0, 0xA440
        li      $t1, 0x1FFFFFFF
        and     $t1, $s0, $t1
        sw      $t1, 0x04($t0)          # VI_ORIGIN_REG
        li      $t0, FB0 ^ FB1
        xor     $s0, $s0, $t0

        # Wait for the retrace: the handler counts it.
        lui     $t0, %hi(frames)
        lw      $t1, %lo(frames)($t0)
2:      lw      $t2, %lo(frames)($t0)
        beq     $t1, $t2, 2b
        nop
        addiu   $s1, $s1, 1

        bal     read_controller
        nop
        bal     move_things
        nop

        sra     $t1, $s2, 8
        RESULT  $t1, 0
        sra     $t1, $s3, 8
        RESULT  $t1, 4
        lui     $t0, %hi(frames)
        lw      $t1, %lo(frames)($t0)
        RESULT  $t1, 8
        sra     $t1, $s4, 8
        RESULT  $t1, 12
        la      $t0, buttons
        lw      $t1, 0($t0)
        RESULT  $t1, 16
        j       frame
        nop

# Fills the frame buffer at a0 with horizontal bands: row y takes colour
# (y + frame) of a 256-entry ring of hues, so the bands drift down.
draw_background:
        la      $t9, band_colours
        li      $t7, 0                  # y
3:      addu    $t0, $t7, $a1
        andi    $t0, $t0, 0xFF
        sll     $t0, $t0, 1
        addu    $t0, $t0, $t9
        lhu     $t1, 0($t0)
        sll     $t2, $t1, 16
        or      $t1, $t1, $t2           # two pixels per word
        li      $t2, WIDTH / 16
4:      sw      $t1, 0($a0)
        sw      $t1, 4($a0)
        sw      $t1, 8($a0)
        sw      $t1, 12($a0)
        sw      $t1, 16($a0)
        sw      $t1, 20($a0)
        sw      $t1, 24($a0)
        sw      $t1, 28($a0)
        addiu   $t2, $t2, -1
        bnez    $t2, 4b
        addiu   $a0, $a0, 32
        addiu   $t7, $t7, 1
        slti    $t0, $t7, HEIGHT
        bnez    $t0, 3b
        nop
        jr      $ra
        nop

# Draws a shape of t9 rows from the masks at a3 (one word per row, bit 31
# the leftmost pixel) at (a1, a2) of the buffer at a0, in colour t8.
draw_shape:
        li      $t0, PITCH
        multu   $a2, $t0
        mflo    $t0
        addu    $t0, $t0, $a0
        sll     $t1, $a1, 1
        addu    $t0, $t0, $t1           # first pixel of the top row
5:      lw      $t2, 0($a3)
        move    $t3, $t0
6:      beqz    $t2, 7f
        nop
        bgez    $t2, 8f                 # bit 31 clear: no pixel here
        nop
        sh      $t8, 0($t3)
8:      sll     $t2, $t2, 1
        b       6b
        addiu   $t3, $t3, 2
7:      addiu   $a3, $a3, 4
        addiu   $t9, $t9, -1
        bnez    $t9, 5b
        addiu   $t0, $t0, PITCH
        jr      $ra
        nop

# "PROJECT MORVANE" across the top, each font pixel a 2 x 2 block.
draw_title:
        la      $t9, title
        li      $t0, 14 * PITCH + 70 * 2
        addu    $a0, $a0, $t0           # top-left of the first letter
        li      $t8, 0xFFFF
        sll     $t0, $t8, 16
        or      $t8, $t8, $t0           # white, two pixels per word
9:      lbu     $t0, 0($t9)
        beqz    $t0, 14f
        nop
        addiu   $t0, $t0, -'A'
        bltz    $t0, 13f                # a blank
        sll     $t1, $t0, 3
        la      $t2, font
        addu    $t1, $t1, $t2           # the letter's 7 rows
        move    $t3, $a0
        li      $t4, 7
10:     lbu     $t5, 0($t1)
        move    $t6, $t3
        li      $t7, 0x10
11:     and     $t0, $t5, $t7
        beqz    $t0, 12f
        nop
        sw      $t8, 0($t6)
        sw      $t8, PITCH($t6)
12:     srl     $t7, $t7, 1
        bnez    $t7, 11b
        addiu   $t6, $t6, 4
        addiu   $t1, $t1, 1
        addiu   $t4, $t4, -1
        bnez    $t4, 10b
        addiu   $t3, $t3, 2 * PITCH
13:     addiu   $t9, $t9, 1
        b       9b
        addiu   $a0, $a0, 24            # 12 pixels a letter
14:     jr      $ra
        nop

# Asks the PIF for controller 1's buttons and stick through the SI.
read_controller:
        li      $t0, 0xA4800000         # SI
        la      $t1, pif_command
        li      $t2, 0x1FFFFFFF
        and     $t1, $t1, $t2
        li      $t3, 0x1FC007C0
        sw      $t1, 0x00($t0)          # SI_DRAM_ADDR_REG
        sw      $t3, 0x10($t0)          # SI_PIF_ADDR_WR64B_REG: command in
        sw      $zero, 0x18($t0)        # SI_STATUS_REG: acknowledge
        la      $t1, pif_answer
        and     $t1, $t1, $t2
        sw      $t1, 0x00($t0)          # SI_DRAM_ADDR_REG
        sw      $t3, 0x04($t0)          # SI_PIF_ADDR_RD64B_REG: answers out
        sw      $zero, 0x18($t0)
        la      $t1, pif_answer
        lw      $t1, 4($t1)             # buttons (16), stick x, stick y
        la      $t0, buttons
        jr      $ra
        sw      $t1, 0($t0)

# Moves the diamond by the controller and the ball by itself.
move_things:
        la      $t0, buttons
        lw      $t0, 0($t0)
        sll     $t1, $t0, 16
        sra     $t1, $t1, 24            # stick x
        sll     $t2, $t0, 24
        sra     $t2, $t2, 24            # stick y (up is positive)
        sra     $t1, $t1, 1             # stick: up to 64 / 256 pixel a frame
        sra     $t2, $t2, 1
        addu    $s2, $s2, $t1
        subu    $s3, $s3, $t2
        srl     $t0, $t0, 16
        andi    $t1, $t0, 0x0100        # D-right
        beqz    $t1, 15f
        andi    $t1, $t0, 0x0200        # D-left
        addiu   $s2, $s2, 256
15:     beqz    $t1, 16f
        andi    $t1, $t0, 0x0800        # D-up
        addiu   $s2, $s2, -256
16:     beqz    $t1, 17f
        andi    $t1, $t0, 0x0400        # D-down
        addiu   $s3, $s3, -256
17:     beqz    $t1, 18f
        nop
        addiu   $s3, $s3, 256
18:     # Keep the diamond on the screen.
        bgez    $s2, 19f
        nop
        li      $s2, 0
19:     li      $t2, ((WIDTH - DIAMOND) << 8) + 1
        slt     $t1, $s2, $t2
        bnez    $t1, 20f
        nop
        li      $s2, (WIDTH - DIAMOND) << 8
20:     bgez    $s3, 21f
        nop
        li      $s3, 0
21:     li      $t2, ((HEIGHT - DIAMOND) << 8) + 1
        slt     $t1, $s3, $t2
        bnez    $t1, 22f
        nop
        li      $s3, (HEIGHT - DIAMOND) << 8
22:     # The ball turns at the edges.
        addu    $s4, $s4, $s6
        addu    $s5, $s5, $s7
        li      $t2, (WIDTH - BALL) << 8
        blez    $s4, 23f
        slt     $t1, $s4, $t2
        bnez    $t1, 24f
        nop
23:     subu    $s6, $zero, $s6
        addu    $s4, $s4, $s6
24:     slti    $t1, $s5, 30 << 8       # below the title
        li      $t2, (HEIGHT - BALL) << 8
        bnez    $t1, 25f
        slt     $t1, $s5, $t2
        bnez    $t1, 26f
        nop
25:     subu    $s7, $zero, $s7
        addu    $s5, $s5, $s7
26:     jr      $ra
        nop

# --- data --------------------------------------------------------------------

        .data
        .balign 8
frames:         .word 0
buttons:        .word 0

# Channel 0: read buttons; then the end of the commands.
        .balign 16
pif_command:
        .word   0xFF010401, 0xFFFFFFFF, 0xFE000000, 0
        .fill   12, 4, 0
        .balign 16
pif_answer:
        .fill   16, 4, 0

# 256 hues around a ring of eight, 32 steps between neighbours.
        .macro BLEND r0, g0, b0, r1, g1, b1
        .set    step, 0
        .rept   32
        RGB     (\r0) + ((\r1) - (\r0)) * step / 32, (\g0) + ((\g1) - (\g0)) * step / 32, (\b0) + ((\b1) - (\b0)) * step / 32
        .set    step, step + 1
        .endr
        .endm
        .balign 4
band_colours:
        BLEND   20, 4, 10,   24, 10, 4
        BLEND   24, 10, 4,   22, 18, 4
        BLEND   22, 18, 4,    6, 16, 8
        BLEND    6, 16, 8,    2, 14, 18
        BLEND    2, 14, 18,   4,  6, 22
        BLEND    4,  6, 22,  12,  4, 20
        BLEND   12,  4, 20,  18,  2, 16
        BLEND   18,  2, 16,  20,  4, 10

        .balign 4
ball_shape:
        .word   0x07E00000, 0x1FF80000, 0x3FFC0000, 0x7FFE0000
        .word   0x7FFE0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000
        .word   0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0x7FFE0000
        .word   0x7FFE0000, 0x3FFC0000, 0x1FF80000, 0x07E00000
diamond_shape:
        .set    row, 0
        .rept   12
        .word   ((0xFFFFFF00 >> (11 - row)) & ~(0xFFFFFF00 >> (13 + row))) & 0xFFFFFF00
        .set    row, row + 1
        .endr
        .set    row, 11
        .rept   12
        .word   ((0xFFFFFF00 >> (11 - row)) & ~(0xFFFFFF00 >> (13 + row))) & 0xFFFFFF00
        .set    row, row - 1
        .endr

title:  .asciz  "PROJECT MORVANE"

# 5 x 7 capitals, bit 4 the leftmost pixel, 8 bytes a letter from 'A'.
        .balign 4
font:
        .byte   0x0E,0x11,0x11,0x1F,0x11,0x11,0x11,0  # A
        .byte   0x1E,0x11,0x11,0x1E,0x11,0x11,0x1E,0  # B
        .byte   0x0E,0x11,0x10,0x10,0x10,0x11,0x0E,0  # C
        .byte   0x1C,0x12,0x11,0x11,0x11,0x12,0x1C,0  # D
        .byte   0x1F,0x10,0x10,0x1E,0x10,0x10,0x1F,0  # E
        .byte   0x1F,0x10,0x10,0x1E,0x10,0x10,0x10,0  # F
        .byte   0x0E,0x11,0x10,0x17,0x11,0x11,0x0F,0  # G
        .byte   0x11,0x11,0x11,0x1F,0x11,0x11,0x11,0  # H
        .byte   0x0E,0x04,0x04,0x04,0x04,0x04,0x0E,0  # I
        .byte   0x07,0x02,0x02,0x02,0x02,0x12,0x0C,0  # J
        .byte   0x11,0x12,0x14,0x18,0x14,0x12,0x11,0  # K
        .byte   0x10,0x10,0x10,0x10,0x10,0x10,0x1F,0  # L
        .byte   0x11,0x1B,0x15,0x15,0x11,0x11,0x11,0  # M
        .byte   0x11,0x11,0x19,0x15,0x13,0x11,0x11,0  # N
        .byte   0x0E,0x11,0x11,0x11,0x11,0x11,0x0E,0  # O
        .byte   0x1E,0x11,0x11,0x1E,0x10,0x10,0x10,0  # P
        .byte   0x0E,0x11,0x11,0x11,0x15,0x12,0x0D,0  # Q
        .byte   0x1E,0x11,0x11,0x1E,0x14,0x12,0x11,0  # R
        .byte   0x0F,0x10,0x10,0x0E,0x01,0x01,0x1E,0  # S
        .byte   0x1F,0x04,0x04,0x04,0x04,0x04,0x04,0  # T
        .byte   0x11,0x11,0x11,0x11,0x11,0x11,0x0E,0  # U
        .byte   0x11,0x11,0x11,0x11,0x11,0x0A,0x04,0  # V
        .byte   0x11,0x11,0x11,0x15,0x15,0x15,0x0A,0  # W
        .byte   0x11,0x11,0x0A,0x04,0x0A,0x11,0x11,0  # X
        .byte   0x11,0x11,0x11,0x0A,0x04,0x04,0x04,0  # Y
        .byte   0x1F,0x01,0x02,0x04,0x08,0x10,0x1F,0  # Z
