# Keeps a count of its runs in the cartridge's SRAM. At start it reads the
# first 16 bytes of SRAM with a PI DMA; when they hold the mark, the count
# after it is the number of runs before this one, otherwise there were none.
# It writes the mark and the count plus one back (PI DMA from RDRAM), reads
# SRAM back into a second buffer and idles.
#
# Results: +0 runs before this one, +4 the count read back after the write,
# +8 0x600D5A7E once done.
        .include "boot/testlib.inc"

        .equ PI_RD_LEN_REG, 0xA4600008
        .equ SRAM,          0x08000000
        .equ BUFFER,        0x00200000      # physical
        .equ CHECK,         0x00200100
        .equ MARK,          0x5A4D4152

# Copies 16 bytes of SRAM to the RDRAM address \dram and waits for the PI.
        .macro SRAM_TO_RDRAM dram
        li      $t0, PI_DRAM_ADDR_REG
        li      $t1, \dram
        sw      $t1, 0($t0)
        li      $t0, PI_CART_ADDR_REG
        li      $t1, SRAM
        sw      $t1, 0($t0)
        li      $t0, PI_WR_LEN_REG
        li      $t1, 15
        sw      $t1, 0($t0)
        li      $t0, PI_STATUS_REG
8888:   lw      $t1, 0($t0)
        andi    $t1, $t1, 1
        bnez    $t1, 8888b
        nop
        .endm

        .text
        .globl  _start
_start:
        SRAM_TO_RDRAM BUFFER
        li      $t2, 0xA0000000 | BUFFER
        lw      $t3, 0($t2)
        li      $t4, MARK
        bne     $t3, $t4, 1f
        move    $s0, $zero
        lw      $s0, 4($t2)
1:      RESULT  $s0, 0

        sw      $t4, 0($t2)
        addiu   $s0, $s0, 1
        sw      $s0, 4($t2)
        li      $t0, PI_DRAM_ADDR_REG
        li      $t1, BUFFER
        sw      $t1, 0($t0)
        li      $t0, PI_CART_ADDR_REG
        li      $t1, SRAM
        sw      $t1, 0($t0)
        li      $t0, PI_RD_LEN_REG
        li      $t1, 15
        sw      $t1, 0($t0)

        SRAM_TO_RDRAM CHECK
        li      $t2, 0xA0000000 | CHECK
        lw      $t3, 4($t2)
        RESULT  $t3, 4
        li      $t3, 0x600D5A7E
        RESULT  $t3, 8
        DONE
