# A program for the debugger's tests: a register that counts up, a branch
# with work in its delay slot, a cartridge DMA into RDRAM, and a short RSP
# task, loaded into IMEM by an SP DMA, with work in a delay slot of its own.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 8 once the CPU's delay slot ran before the branch's target
#   0x08 7 once the RSP's delay slot ran before its branch's target
        .include "boot/testlib.inc"
        .include "rsplib.inc"

        .equ DMA_TARGET, 0x00200000     # RDRAM the cartridge DMA writes

        .text
        .globl  _start
_start:
        li      $t0, 1                  # 0x80000400
        li      $t0, 2                  # 0x80000404
        li      $t0, 3                  # 0x80000408
        li      $t0, 4                  # 0x8000040C
        beq     $zero, $zero, 1f        # 0x80000410
        addiu   $t1, $zero, 7           # 0x80000414: the delay slot
        li      $t1, 99                 # never reached
1:      addiu   $t2, $t1, 1
        RESULT  $t2, 4

        # 256 bytes of this program from the cartridge into RDRAM.
        li      $t0, PI_DRAM_ADDR_REG
        li      $t1, DMA_TARGET
        sw      $t1, 0($t0)
        li      $t1, 0x10001100
        sw      $t1, 4($t0)
        li      $t1, 0xFF
        sw      $t1, 0xC($t0)           # PI_WR_LEN_REG: go
2:      lw      $t1, 0x10($t0)          # PI_STATUS_REG: busy
        andi    $t1, $t1, 1
        bnez    $t1, 2b
        nop

        SP_DMA_IN 0x04001000, rsp_code, 32
        RSP_RUN 0x5                     # clear halt and broke
        li      $t0, DMEM
        lw      $t1, 0($t0)
        RESULT  $t1, 8

        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

        .balign 8
# The RSP's scalar instructions share the main processor's encodings.
rsp_code:
        addiu   $1, $zero, 5            # 0x04001000
        addiu   $2, $zero, 6            # 0x04001004
        beq     $zero, $zero, 3f        # 0x04001008
        addiu   $3, $zero, 7            # 0x0400100C: the delay slot
        addiu   $3, $zero, 9            # never reached
3:      sw      $3, 0($zero)            # DMEM 0
        break
        nop

