# Exceptions taken by instructions (overflow, trap), ERET from both levels
# and the TLB instructions. Every exception goes through the vector to
# `record`, which stores EPC, Cause and Status at $s0 and resumes at $s1.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 0xFA11 when execution went somewhere it must not
#   0x10 + 0x20 * n: case n: site address, EPC, Cause, Status as recorded,
#        destination register after the case (cases 0-8 below; case 8,
#        a trap that only prepares case 6, has no destination)
#   0x130 ERET with ERL: Status after it; 0x134 with EXL: Status after it
#   0x140.. TLB: see the TLB block

        .include "boot/testlib.inc"

        .equ CASES, RESULTS + 0x10

        .section .vectors, "ax"
        jr      $k1
        nop

# Prepares case \n: $s0 points at its record, $s1 at the label to resume
# at, and the site's address is stored.
        .macro CASE n, site, resume
        li      $s0, CASES + 0x20 * \n
        la      $s1, \resume
        la      $t9, \site
        sw      $t9, 0($s0)
        .endm

        .text
        .globl  _start
_start:
        la      $k1, record
        li      $t0, 0x7FFFFFFF
        li      $t1, 1
        lui     $t3, 0x8000

# 0: ADD overflows: rd unchanged, EPC at the ADD, code 12.
        CASE    0, 1f, 2f
        li      $t2, 0x1234
1:      add     $t2, $t0, $t1
        j       fail                    # the exception must not fall through
        nop
2:      sw      $t2, 16($s0)

# 1: ADDI overflows.
        CASE    1, 1f, 2f
        li      $t2, 0x1234
1:      addi    $t2, $t0, 1
        j       fail
        nop
2:      sw      $t2, 16($s0)

# 2: SUB overflows (most negative minus one).
        CASE    2, 1f, 2f
        li      $t2, 0x1234
1:      sub     $t2, $t3, $t1
        j       fail
        nop
2:      sw      $t2, 16($s0)

# 3: DADDI overflows in 64 bits; the 32-bit lower word alone would not.
        CASE    3, 1f, 2f
        la      $at, d_max
        .set push
        .set gp=64
        ld      $t4, 0($at)
        .set pop
        li      $t2, 0x1234
1:      daddi   $t2, $t4, 1
        j       fail
        nop
2:      sw      $t2, 16($s0)

# 4: ADD overflows in the delay slot of a taken branch: EPC names the
# branch, BD is set and the branch target is dropped.
        CASE    4, 1f, 2f
        li      $t2, 0x1234
1:      beq     $zero, $zero, fail
        add     $t2, $t0, $t1
2:      sw      $t2, 16($s0)

# 5: with EXL already set, an overflow keeps EPC and the BD bit (still set
# from case 4) and only replaces the code.
        CASE    5, 1f, 2f
        li      $t5, 0x11111110
        mtc0    $t5, $14                # EPC
        li      $t5, 2                  # EXL
        mtc0    $t5, $12
        li      $t2, 0x1234
1:      add     $t2, $t0, $t1
        j       fail
        nop
2:      sw      $t2, 16($s0)

# 6: with EXL set, an overflow in a delay slot still goes to the vector,
# not to the branch target; EPC is kept and BD stays clear. A trap outside
# a slot first clears the BD bit that case 4 left (recorded as case 8).
        CASE    8, 3f, 4f
3:      teq     $zero, $zero
4:      CASE    6, 1f, 2f
        li      $t5, 0x22222220
        mtc0    $t5, $14
        li      $t5, 2
        mtc0    $t5, $12
        li      $t2, 0x1234
1:      beq     $zero, $zero, fail
        add     $t2, $t0, $t1
2:      sw      $t2, 16($s0)

# 7: TEQ traps when the registers are equal, not otherwise.
        li      $t2, 0x1234
        teq     $t0, $t1                # not equal: goes on
        CASE    7, 1f, 2f
1:      teq     $t0, $t0
        j       fail
        nop
2:      sw      $t2, 16($s0)

# ERET with ERL set returns to ErrorEPC and clears only ERL; a second ERET
# then returns to EPC and clears EXL.
        la      $t5, 1f
        mtc0    $t5, $30                # ErrorEPC
        la      $t5, 2f
        mtc0    $t5, $14                # EPC
        li      $t5, 6                  # ERL | EXL
        mtc0    $t5, $12
        eret
        j       fail
        nop
1:      mfc0    $t5, $12
        RESULT  $t5, 0x130
        eret
        j       fail
        nop
2:      mfc0    $t5, $12
        RESULT  $t5, 0x134

# TLB. Entry 5: EntryHi 0x1234EABC under PageMask 0x6000, both EntryLo
# global. Entry 6: only EntryLo0 global, EntryHi with bit 12 set.
        li      $t5, 5
        mtc0    $t5, $0                 # Index
        li      $t5, 0x6000
        mtc0    $t5, $5                 # PageMask
        li      $t5, 0x1234EABC
        mtc0    $t5, $10                # EntryHi
        li      $t5, 0x11
        mtc0    $t5, $2                 # EntryLo0
        li      $t5, 0x23
        mtc0    $t5, $3                 # EntryLo1
        tlbwi
        li      $t5, 6
        mtc0    $t5, $0
        mtc0    $zero, $5
        li      $t5, 0x55551000
        mtc0    $t5, $10
        li      $t5, 0x01
        mtc0    $t5, $2
        li      $t5, 0x02
        mtc0    $t5, $3
        tlbwi
# Read entry 5 back into cleared registers.
        li      $t5, 5
        mtc0    $t5, $0
        mtc0    $zero, $5
        mtc0    $zero, $10
        mtc0    $zero, $2
        mtc0    $zero, $3
        tlbr
        mfc0    $t5, $5
        RESULT  $t5, 0x140
        mfc0    $t5, $10
        RESULT  $t5, 0x144
        mfc0    $t5, $2
        RESULT  $t5, 0x148
        mfc0    $t5, $3
        RESULT  $t5, 0x14C
        li      $t5, 6
        mtc0    $t5, $0
        tlbr
        mfc0    $t5, $10
        RESULT  $t5, 0x150
# Probe: a hit gives the entry number, a miss leaves bit 26 set.
        li      $t5, 0x3F
        mtc0    $t5, $0
        li      $t5, 0x12349FFF
        mtc0    $t5, $10
        tlbp
        mfc0    $t5, $0
        RESULT  $t5, 0x154
        li      $t5, 7
        mtc0    $t5, $0
        li      $t5, 0xFFFFF000
        mtc0    $t5, $10
        tlbp
        mfc0    $t5, $0
        RESULT  $t5, 0x158
        mfc0    $t5, $31                # reads Index as well
        RESULT  $t5, 0x15C

        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

record:
        mfc0    $k0, $14
        sw      $k0, 4($s0)
        mfc0    $k0, $13
        sw      $k0, 8($s0)
        mfc0    $k0, $12
        sw      $k0, 12($s0)
        mtc0    $s1, $14
        eret

fail:
        li      $t0, 0xFA11
        RESULT  $t0, 4
        DONE

        .balign 8
d_max:  .quad   0x7FFFFFFFFFFFFFFF
