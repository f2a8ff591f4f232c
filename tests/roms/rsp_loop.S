# A long vector task for the RSP, started again and again: each run of the
# microcode works a chain of multiplies, accumulates, adds and logic ops
# over DMEM vectors for ITERATIONS rounds (several of the RSP's turns), then
# stores its last vector and breaks. The CPU waits for the halt each time.
#
# Results: +0 the sum of the first result word of every task, +4 tasks done.
        .include "boot/testlib.inc"
        .include "rsplib.inc"

        .equ ITERATIONS, 30000
        .equ STATUS_RUN, 0x85           # clear halt and broke, no interrupt on break

        .text
        .globl  _start
_start:
        SP_DMA_IN 0x04001000, rsp_code, 0x1000

        li      $t0, DMEM
        la      $t2, vectors
        addiu   $t4, $t2, 0x40
1:      lw      $t1, 0($t2)
        sw      $t1, 0($t0)
        addiu   $t2, $t2, 4
        bne     $t2, $t4, 1b
        addiu   $t0, $t0, 4

task:   RSP_RUN STATUS_RUN
        li      $t0, DMEM
        lw      $t1, 0x40($t0)
        lui     $t2, %hi(RESULTS)
        lw      $t3, %lo(RESULTS)($t2)
        addu    $t3, $t3, $t1
        sw      $t3, %lo(RESULTS)($t2)
        lw      $t3, %lo(RESULTS + 4)($t2)
        addiu   $t3, $t3, 1
        b       task
        sw      $t3, %lo(RESULTS + 4)($t2)

        .balign 8
vectors:
        .hword  0x4000, 0x8000, 0x7FFF, 0x1234, 0x00FF, 0x0F00, 0x0001, 0x7000
        .hword  0x3000, 0x7FFF, 0x0002, 0xFFFF, 0xFF00, 0x0101, 0x4321, 0x0003
        .hword  0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808
        .hword  0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x0F0F

# --- the microcode: copied to IMEM offset 0 ----------------------------------
        .balign 4096
rsp_code:
        LQV     1, 0, 0
        LQV     2, 1, 0
        LQV     3, 2, 0
        LQV     4, 3, 0
        ori     $1, $0, ITERATIONS
1:      VMULF   5, 1, 2
        VMACF   5, 3, 4
        VADD    6, 5, 1
        VSUB    7, 6, 2
        VNAND   8, 7, 3
        VOR     1, 8, 4
        VMUDH   2, 2, 3
        VMADN   3, 5, 6
        addiu   $1, $1, -1
        bnez    $1, 1b
        nop
        SQV     1, 4, 0                 # DMEM 0x040
        SQV     3, 5, 0                 # DMEM 0x050
        break
