# A branch whose delay slot the test replaces with an instruction that is
# reported. Going on after the report must run the slot (whatever the test
# put back there) before the branch's target.
#
# Results (offsets from RESULTS):
#   0x00 0x600DD0E5 when the program got to the end
#   0x04 $t2: 7 once the slot ran
#   0x08 1 when the branch reached its target
        .include "boot/testlib.inc"

        .text
        .globl  _start
_start:
        beq     $zero, $zero, target    # 0x80000400
        addiu   $t2, $zero, 7           # 0x80000404: the delay slot
        li      $t3, 2                  # never reached
        RESULT  $t3, 8
        DONE
target:
        li      $t3, 1
        RESULT  $t3, 8
        RESULT  $t2, 4
        li      $t0, 0x600DD0E5
        RESULT  $t0, 0
        DONE
