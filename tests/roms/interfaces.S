# Exercises the interfaces the way a game does: a cartridge DMA with its PI
# interrupt, vertical retraces taken by an interrupt handler, and controller
# 1 read through the SI and the PIF.
#   RESULTS+0   0xD0E when done
#   RESULTS+4   the word the DMA brought
#   RESULTS+8   PI interrupts taken
#   RESULTS+12  VI interrupts taken
#   RESULTS+16  buttons and stick of controller 1
        .include "boot/testlib.inc"

        EXCEPTION_VECTOR handler

        .text
        .globl  _start
_start:
        li      $t0, 0x0280             # set the PI and VI masks
        li      $t1, MI_INTR_MASK_REG
        sw      $t0, 0($t1)
        li      $t0, 0x0401             # IE and the MI line
        mtc0    $t0, $12

        # Cartridge DMA of `payload` to RDRAM 0x00200000.
        la      $t0, payload
        li      $t1, 0x80000400
        subu    $t0, $t0, $t1
        li      $t1, 0x10001100         # where the program lies in the cartridge
        addu    $t0, $t0, $t1
        li      $t1, PI_CART_ADDR_REG
        sw      $t0, 0($t1)
        li      $t1, PI_DRAM_ADDR_REG
        li      $t0, 0x00200000
        sw      $t0, 0($t1)
        li      $t1, PI_WR_LEN_REG
        li      $t0, 7
        sw      $t0, 0($t1)
        lui     $s0, %hi(RESULTS)
1:      lw      $t0, %lo(RESULTS + 8)($s0)
        beq     $t0, $zero, 1b
        nop
        lui     $t1, 0x8020
        lw      $t0, 0($t1)
        sw      $t0, %lo(RESULTS + 4)($s0)

        # Three retraces.
2:      lw      $t0, %lo(RESULTS + 12)($s0)
        sltiu   $t0, $t0, 3
        bne     $t0, $zero, 2b
        nop

        # Controller 1: a button read, then the end marker.
        lui     $t1, 0x8021
        li      $t0, 0xFF010401
        sw      $t0, 0($t1)
        li      $t0, -1
        sw      $t0, 4($t1)
        li      $t0, 0xFE000000
        sw      $t0, 8($t1)
        sw      $zero, 12($t1)
        li      $t1, SI_DRAM_ADDR_REG
        li      $t0, 0x00210000
        sw      $t0, 0($t1)
        li      $t1, SI_PIF_ADDR_WR64B_REG
        li      $t0, 0x1FC007C0
        sw      $t0, 0($t1)
        li      $t1, SI_DRAM_ADDR_REG
        li      $t0, 0x00220000
        sw      $t0, 0($t1)
        li      $t1, SI_PIF_ADDR_RD64B_REG
        li      $t0, 0x1FC007C0
        sw      $t0, 0($t1)
        lui     $t1, 0x8022
        lw      $t0, 4($t1)
        sw      $t0, %lo(RESULTS + 16)($s0)

        li      $t0, 0xD0E
        sw      $t0, %lo(RESULTS)($s0)
        DONE

handler:
        li      $k0, MI_INTR_REG
        lw      $k1, 0($k0)
        andi    $k0, $k1, 0x10          # PI
        beq     $k0, $zero, 3f
        nop
        COUNT   8
        li      $k0, PI_STATUS_REG      # acknowledge
        li      $k1, 2
        sw      $k1, 0($k0)
        eret
3:      COUNT   12
        li      $k0, VI_CURRENT_REG     # acknowledge
        sw      $zero, 0($k0)
        eret

        .data
        .align  3
payload:
        .word   0x600DD00D, 0x12345678
