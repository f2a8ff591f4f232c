# Halts that meet the RSP's BREAK and Sync Full: the CPU starts the RSP and
# at once sets halt, over and over, while the RSP is about to break or is
# raising the DP interrupt (both of which hold the CPU still for a moment).
# After every halt SP_STATUS_REG must show halt and broke. Results: the
# number of rounds, the number of bad statuses, a marker.
        .include "boot/testlib.inc"
        .include "rsplib.inc"

        .equ ROUNDS, 160

        .text
        .globl  _start
_start:
        li      $t0, 0x400              # lines reach MI_INTR_REG, none is taken
        mtc0    $t0, $12
        li      $t0, MI_INTR_MASK_REG
        li      $t1, 0x802
        sw      $t1, 0($t0)
        li      $t0, DMEM
        li      $t1, 0xE9000000         # the Sync Full command at DMEM 0x800
        sw      $t1, 0x800($t0)
        sw      $zero, 0x804($t0)

        move    $s0, $zero              # rounds
        move    $s1, $zero              # bad statuses
        li      $s2, 12345              # pseudo-random lengths
round:
        # next length: s2 = s2 * 1103515245 + 12345 (low bits)
        li      $t0, 1103515245
        multu   $s2, $t0
        mflo    $s2
        addiu   $s2, $s2, 12345
        srl     $t2, $s2, 8
        andi    $t3, $s0, 1
        bnez    $t3, sync_round
        nop
        # BREAK after 3 x (16384 + 0..131071) instructions.
        SP_DMA_IN 0x04001000, break_code, break_end - break_code
        li      $t3, 0x1FFFF
        and     $t2, $t2, $t3
        b       go
        addiu   $t2, $t2, 16384
sync_round:
        # 1..64 Sync Fulls, then BREAK.
        SP_DMA_IN 0x04001000, sync_code, sync_end - sync_code
        andi    $t2, $t2, 63
        addiu   $t2, $t2, 1
go:
        li      $t0, DMEM
        sw      $t2, 0($t0)
        li      $t0, SP_PC_REG
        li      $t1, 0x04001000
        sw      $t1, 0($t0)
        li      $t0, SP_STATUS_REG
        li      $t1, 0x105              # clear halt and broke, interrupt on break
        sw      $t1, 0($t0)
        li      $t1, 0x2                # set halt
        sw      $t1, 0($t0)
        lw      $t1, 0($t0)
        andi    $t1, $t1, 3
        xori    $t1, $t1, 3
        beqz    $t1, 1f
        nop
        addiu   $s1, $s1, 1
1:      addiu   $s0, $s0, 1
        li      $t0, ROUNDS
        bne     $s0, $t0, round
        nop

        RESULT  $s0, 0
        RESULT  $s1, 4
        li      $t1, 0x600DD0E5
        RESULT  $t1, 8
        DONE

# Microcode; only relative branches, so it runs from IMEM offset 0.
        .balign 8
break_code:
        lw      $1, 0($0)
1:      addiu   $1, $1, -1
        bgtz    $1, 1b
        nop
        break
        .balign 8
break_end:
sync_code:
        lw      $1, 0($0)
        addiu   $2, $0, 0x800
        mtc0    $2, $8                  # DPC_START_REG
        addiu   $3, $0, 0x808
1:      mtc0    $3, $9                  # DPC_END_REG: one Sync Full
        addiu   $1, $1, -1
        bgtz    $1, 1b
        nop
        break
        .balign 8
sync_end:
