# Branches and jumps: delay slots, branch-likely slots, links and what each
# costs in counts. A branch that goes the wrong way lands in `fail`, which
# marks that it was reached.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 0xFA11 when a branch went the wrong way
#   0x10 counts from mfc0 to mfc0 around a taken BEQ with an ADDIU in its slot
#   0x14 how often that ADDIU ran
#   0x18 counts from mfc0 to mfc0 around a not-taken BEQL
#   0x1C how often the skipped slot of that BEQL ran
#   0x20 counts from mfc0 to mfc0 around a not-taken BEQ and its slot
#   0x24 bits of the fall-through paths that ran (ordinary branches)
#   0x28 bits of the delay slots that ran (likely branches)
#   0x30 address of the JAL, 0x34 $ra at its target, 0x38 slot value seen there
#   0x3C address after the JAL's slot reached on return
#   0x40 address of JALR $ra,$ra, 0x44 $ra after it
#   0x48 address of BLTZAL $ra, 0x4C $ra after it
#   0x50 address of a not-taken BGEZAL, 0x54 $ra after it

        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
# Taken BEQ, ADDIU in the slot: the slot runs once, then the target.
        move    $t1, $zero
        mfc0    $t0, $9
        beq     $zero, $zero, 1f
        addiu   $t1, $t1, 1
        addiu   $t1, $t1, 0x100         # between slot and target: never runs
1:      mfc0    $t2, $9
        subu    $t2, $t2, $t0
        RESULT  $t2, 0x10
        RESULT  $t1, 0x14

# Not-taken BEQL: its slot is skipped and costs nothing.
        li      $t3, 1
        move    $t1, $zero
        mfc0    $t0, $9
        beql    $t3, $zero, fail
        addiu   $t1, $t1, 1
        mfc0    $t2, $9
        subu    $t2, $t2, $t0
        RESULT  $t2, 0x18
        RESULT  $t1, 0x1C

# Not-taken BEQ: the slot is just the next instruction.
        mfc0    $t0, $9
        beq     $t3, $zero, fail
        nop
        mfc0    $t2, $9
        subu    $t2, $t2, $t0
        RESULT  $t2, 0x20

# Ordinary branches: each fall-through path sets its bit. Conditions look
# at the 32-bit register only, and the signed ones at its sign.
        move    $t1, $zero
        lui     $t5, 0x8000             # most negative
        li      $t6, 1
        dsll32  $t7, $t6, 0             # upper word 1, lower word 0
        blez    $t5, 1f                 # taken
        nop
        ori     $t1, $t1, 0x001
1:      bgtz    $t5, 1f                 # not taken
        nop
        ori     $t1, $t1, 0x002
1:      bltz    $t5, 1f                 # taken
        nop
        ori     $t1, $t1, 0x004
1:      bgez    $t5, 1f                 # not taken
        nop
        ori     $t1, $t1, 0x008
1:      bgez    $zero, 1f               # taken
        nop
        ori     $t1, $t1, 0x010
1:      bne     $t6, $t6, 1f            # not taken
        nop
        ori     $t1, $t1, 0x020
1:      beq     $t7, $zero, 1f          # taken: the lower words are equal
        nop
        ori     $t1, $t1, 0x040
1:      bgtz    $t6, 1f                 # taken
        nop
        ori     $t1, $t1, 0x080
1:      RESULT  $t1, 0x24

# Likely branches: each slot that runs sets its bit.
        move    $t1, $zero
        bnel    $t6, $zero, 1f          # taken: slot runs
        ori     $t1, $t1, 0x001
1:      bnel    $t6, $t6, fail          # not taken: slot skipped
        ori     $t1, $t1, 0x002
        blezl   $t6, fail               # not taken
        ori     $t1, $t1, 0x004
        blezl   $t5, 1f                 # taken
        ori     $t1, $t1, 0x008
1:      bgtzl   $t5, fail               # not taken
        ori     $t1, $t1, 0x010
        bgtzl   $t6, 1f                 # taken
        ori     $t1, $t1, 0x020
1:      bltzl   $t6, fail               # not taken
        ori     $t1, $t1, 0x040
        bltzl   $t5, 1f                 # taken
        ori     $t1, $t1, 0x080
1:      bgezl   $t5, fail               # not taken
        ori     $t1, $t1, 0x100
        bgezl   $zero, 1f               # taken
        ori     $t1, $t1, 0x200
1:      beql    $t6, $t6, 1f            # taken
        ori     $t1, $t1, 0x400
1:      RESULT  $t1, 0x28

# JAL links PC + 8, and its slot runs before the target.
        la      $t0, jal_site
        RESULT  $t0, 0x30
        move    $t1, $zero
jal_site:
        jal     jal_target
        li      $t1, 7
        la      $t0, .
        RESULT  $t0, 0x3C

# JALR $ra, $ra: the link is written first, so it jumps to PC + 8.
        la      $ra, fail
        la      $t0, jalr_site
        RESULT  $t0, 0x40
jalr_site:
        .word   0x03E0F809              # jalr $ra, $ra
        nop
        RESULT  $ra, 0x44

# BLTZAL $ra with $ra = 0: the link (a negative address) is written before
# the condition is read, so the branch is taken.
        move    $ra, $zero
        la      $t0, bltzal_site
        RESULT  $t0, 0x48
bltzal_site:
        .word   0x07F00003              # bltzal $ra, bltzal_site + 16
        nop
        j       fail
        nop
        RESULT  $ra, 0x4C

# A not-taken BGEZAL still links.
        li      $t0, -1
        la      $t1, bgezal_site
        RESULT  $t1, 0x50
bgezal_site:
        bgezal  $t0, fail
        nop
        RESULT  $ra, 0x54

        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE

jal_target:
        RESULT  $ra, 0x34
        RESULT  $t1, 0x38
        jr      $ra
        nop

fail:
        li      $t0, 0xFA11
        RESULT  $t0, 4
        DONE
