#include <array>
#include <vector>

#include "tests/rsp/rsp_fixture.h"

namespace {

using namespace RspAsm;
using Lanes = std::array<uint16_t, 8>;

class RspVectorTest : public RspFixture {
 protected:
  void Set(int r, const Lanes& lanes) {
    for (int i = 0; i < 8; ++i) rsp->SetElement(r, i, lanes[i]);
  }
  Lanes Get(int r) {
    Lanes lanes;
    for (int i = 0; i < 8; ++i) lanes[i] = rsp->Element(r, i);
    return lanes;
  }
  Lanes Hi() { return ToLanes(rsp->accHi); }
  Lanes Lo() { return ToLanes(rsp->accLo); }
  static Lanes ToLanes(const uint16_t* values) {
    Lanes lanes;
    for (int i = 0; i < 8; ++i) lanes[i] = values[i];
    return lanes;
  }
  static Lanes All(uint16_t v) { return {v, v, v, v, v, v, v, v}; }
  // Runs the instructions, then BREAK.
  void Execute(std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> program(words);
    program.push_back(kBreak);
    uint32_t offset = 0;
    for (uint32_t word : program) {
      Load({word}, offset);
      offset += 4;
    }
    ASSERT_TRUE(Run());
  }
};

// One computational instruction on v1 (vs) and v2 (vt) into v3.
struct LaneCase {
  const char* name;
  uint32_t funct;
  Lanes vs, vt;
  uint16_t accHi, accLo;  // every lane, before
  Lanes vd, hi, lo;       // after
};

TEST_F(RspVectorTest, MultiplyAddAndLogicalOperationsGiveThisMachinesOwnResults) {
  const LaneCase cases[] = {
      // 0x8000 squared wraps the doubled product; -1 x 1 rounds up to 0.
      {"VMULF",
       0,
       {0x4000, 0x8000, 0xFFFF, 1, 0, 0, 0, 0},
       {0x4000, 0x8000, 1, 1, 0, 0, 0, 0},
       7,
       7,
       {0x2000, 0x8000, 0, 0, 0, 0, 0, 0},
       {0x2000, 0x8000, 0, 0, 0, 0, 0, 0},
       {0x8000, 0x8000, 0x7FFE, 0x8002, 0x8000, 0x8000, 0x8000, 0x8000}},
      // accLo overflows from 0x8000 + 0x8000 without carrying into accHi.
      {"VMACF", 8, All(0x4000), All(0x4000), 0x2000, 0x8000, All(0x4000), All(0x4000), All(0)},
      {"VMUDL", 4, All(0xFFFF), All(0x8000), 5, 5, All(0x7FFF), All(5), All(0x7FFF)},
      {"VMUDM", 5, All(0x8000), All(3), 5, 5, All(0xFFFE), All(0xFFFE), All(0x8000)},
      {"VMUDN", 6, All(0x8000), All(3), 5, 5, All(0x8000), All(1), All(0x8000)},
      {"VMUDH",
       7,
       {0x7FFF, 0x8000, 3, 0, 0, 0, 0, 0},
       {0x7FFF, 0x7FFF, 0xFFFE, 0, 0, 0, 0, 0},
       9,
       9,
       {0x7FFF, 0x8000, 0xFFFA, 0, 0, 0, 0, 0},
       {0x7FFF, 0x8000, 0xFFFA, 0, 0, 0, 0, 0},
       All(9)},
      {"VMADL", 12, All(0xFFFF), All(0x8000), 5, 0xFFFF, All(0x7FFE), All(5), All(0x7FFE)},
      {"VMADM", 13, All(0x8000), All(3), 5, 0x8000, All(0x0003), All(0x0003), All(0)},
      // The lower half overflows only in lanes 0..3 (one carry each); lanes
      // 4..7 add 0x10000, all of it to the upper half.
      {"VMADN",
       14,
       {1, 1, 1, 1, 2, 2, 2, 2},
       {1, 1, 1, 1, 0x8000, 0x8000, 0x8000, 0x8000},
       5,
       0xFFFF,
       {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
       All(6),
       {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"VMADH",
       15,
       {0xFFFF, 2, 0x7FFF, 0, 0, 0, 0, 0},
       {1, 3, 0x7FFF, 0, 0, 0, 0, 0},
       0x8000,
       1,
       {0x8000, 0x8006, 0x7FFF, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000},
       {0x8000, 0x8006, 0x7FFF, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000},
       All(1)},
      {"VADD",
       16,
       {0x7FFF, 0x8000, 5, 0xFFFF, 0, 0, 0, 0},
       {1, 0xFFFF, 7, 0xFFFF, 0, 0, 0, 0},
       0,
       0,
       {0x7FFF, 0x7FFF, 12, 0xFFFE, 0, 0, 0, 0},
       All(0),
       All(0)},
      {"VAND", 40, All(0x0FF0), All(0x00FF), 0, 0, All(0x00F0), All(0), All(0)},
      {"VNAND",
       41,
       {0x00FF, 0x0F0F, 0, 0, 0, 0, 0, 0},
       {0xFF00, 0x0F00, 0, 0, 0, 0, 0, 0},
       0,
       0,
       {1, 0, 1, 1, 1, 1, 1, 1},
       All(0),
       All(0)},
      {"VOR", 42, All(0x0F00), All(0x00F0), 0, 0, All(0x0FF0), All(0), All(0)},
      {"VNOR",
       43,
       {0, 1, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 8},
       0,
       0,
       {1, 0, 1, 1, 1, 1, 1, 0},
       All(0),
       All(0)},
      {"VXOR", 44, All(0x0FF0), All(0x00FF), 0, 0, All(0x0F0F), All(0), All(0)},
      {"VNXOR",
       45,
       {5, 5, 0, 0, 0, 0, 0, 0},
       {5, 6, 0, 0, 0, 0, 0, 0},
       0,
       0,
       {1, 0, 1, 1, 1, 1, 1, 1},
       All(0),
       All(0)},
  };
  for (const LaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(1, c.vs);
    Set(2, c.vt);
    Set(3, All(0xDEAD));
    for (int i = 0; i < 8; ++i) rsp->accHi[i] = c.accHi, rsp->accLo[i] = c.accLo;
    Execute({V(c.funct, 3, 1, 2)});
    EXPECT_EQ(Get(3), c.vd);
    EXPECT_EQ(Hi(), c.hi);
    EXPECT_EQ(Lo(), c.lo);
  }
}

TEST_F(RspVectorTest, SubtractsBorrowThroughFlagZero) {
  Set(1, {0, 5, 5, 5, 5, 5, 5, 5});
  Set(2, {1, 2, 2, 2, 2, 2, 2, 2});
  rsp->flag[0] = 0;
  Execute({V(21, 3, 1, 2)});  // VSUBC
  EXPECT_EQ(Get(3), (Lanes{0xFFFF, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(rsp->flag[0], 1u);

  Set(1, All(5));
  Set(2, All(2));
  Execute({V(17, 4, 1, 2)});  // VSUB: lane 0 borrows one more
  EXPECT_EQ(Get(4), (Lanes{2, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(rsp->flag[0], 0u);

  // VSUBC never clears a bit; with e = 1 it only hands scratch on.
  rsp->flag[0] = 0x80;
  Set(1, All(1));
  Set(2, All(1));
  Execute({V(21, 5, 1, 2), V(21, 6, 2, 1, 1)});
  EXPECT_EQ(rsp->flag[0], 0x80u);
  EXPECT_EQ(Get(5), All(0));
  EXPECT_EQ(Get(6), All(0));
  // VSUB with e = 1 still runs its borrow step on scratch.
  Execute({V(17, 7, 1, 2, 1)});
  EXPECT_EQ(Get(7), (Lanes{0, 0, 0, 0, 0, 0, 0, 0xFFFF}));
  EXPECT_EQ(rsp->flag[0], 0u);
}

TEST_F(RspVectorTest, ElementSelectorsAndLaneByLaneAliasing) {
  Set(2, {10, 11, 12, 13, 14, 15, 16, 17});
  Set(1, All(0));
  Set(5, All(0x5555));
  Execute({V(42, 3, 1, 2, 3), V(42, 4, 1, 2, 12), V(42, 5, 1, 2, 1), V(42, 6, 1, 2, 5)});
  EXPECT_EQ(Get(3), (Lanes{14, 15, 16, 17, 14, 15, 16, 17}));
  EXPECT_EQ(Get(4), All(14));
  EXPECT_EQ(Get(5), All(0x5555)) << "e = 1 computes no lane";
  EXPECT_EQ(Get(6), (Lanes{12, 13, 12, 13, 12, 13, 12, 13}));

  // vd = vt with element 0 in every lane: lane 0 rewrites element 0 before
  // the other lanes read it.
  Set(7, All(1));
  Set(8, All(1));
  Execute({V(16, 8, 7, 8, 8)});
  EXPECT_EQ(Get(8), (Lanes{2, 3, 3, 3, 3, 3, 3, 3}));

  // The multiply family with e = 1 keeps the accumulator and still writes vd.
  for (int i = 0; i < 8; ++i) rsp->accHi[i] = static_cast<uint16_t>(i), rsp->accLo[i] = 0x100;
  Execute({V(0, 9, 2, 2, 1), V(6, 10, 2, 2, 1)});
  EXPECT_EQ(Get(9), (Lanes{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Get(10), All(0x100));
}

TEST_F(RspVectorTest, ReciprocalFollowsItsFormula) {
  struct Case {
    uint16_t divIn, element;
    uint16_t result, divOut;
  } const cases[] = {
      {1, 0, 0x8000, 0},            // x = 0x10000
      {0, 1, 0xC1ED, 0x7FFF},       // x = 1: 0x7FFFC1ED
      {2, 0, 0x4000, 0},            // x = 0x20000
      {0, 0, 0xFFFF, 0x7FFF},       // x = 0
      {5, 0xFFFF, 0x3E14, 0x8000},  // a negative element ignores divIn: x = -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    rsp->divIn = c.divIn;
    Set(2, {0, 0, 0, 0, 0, c.element, 0, 0});
    Set(3, All(0x1111));
    Execute({V(49, 3, 6, 2, 5)});  // VRCPL v3[6], v2[5]
    EXPECT_EQ(Get(3), (Lanes{0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, c.result, 0x1111}));
    EXPECT_EQ(rsp->divOut, c.divOut);
  }
  // VRCPH hands divOut out and takes the next divIn; VMOV copies.
  rsp->divOut = 0x1234;
  Set(2, {0, 0xABCD, 0, 0, 0, 0, 0, 0});
  Execute({V(50, 4, 2, 2, 9), V(51, 5, 7, 2, 1)});
  EXPECT_EQ(rsp->Element(4, 2), 0x1234);
  EXPECT_EQ(rsp->divIn, 0xABCD);
  EXPECT_EQ(rsp->Element(5, 7), 0xABCD);
}

TEST_F(RspVectorTest, MovesBetweenScalarAndVectorRegisters) {
  Set(1, {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E, 0x0F10});
  rsp->gpr[5] = 0xFFFFABCD;
  rsp->gpr[6] = 0x77;
  Execute({Cop2Move(0, 2, 1, 15), Cop2Move(0, 3, 1, 1), Cop2Move(4, 5, 4, 15), Cop2Move(4, 5, 4, 3),
           Cop2Move(6, 6, 5), Cop2Move(2, 7, 1)});  // CTC2 to rd 5, CFC2 from rd 1
  EXPECT_EQ(rsp->gpr[2], 0x1000u) << "el 15: the last byte, shifted up, and a zero low byte";
  EXPECT_EQ(rsp->gpr[3], 0x0203u);
  EXPECT_EQ(rsp->Byte(4, 15), 0xAB) << "el 15 takes only the upper byte";
  EXPECT_EQ(rsp->Byte(4, 3), 0xAB);
  EXPECT_EQ(rsp->Byte(4, 4), 0xCD);
  EXPECT_EQ(rsp->Byte(4, 0), 0);
  EXPECT_EQ(rsp->flag[1], 0x77u) << "CTC2 to rd 5 is flag[5 & 3]";
  EXPECT_EQ(rsp->gpr[7], 0x77u);
}

TEST_F(RspVectorTest, LoadsAndStoresWrapEachUnitWithinDmem) {
  for (uint32_t i = 0; i < 0x1000; i += 4) Memory::PokeWord(kDmem + i, 0x10000000 + i);
  rsp->gpr[1] = 0xFF8;
  rsp->gpr[2] = 0x100;
  Set(3, All(0x3333));
  Set(4, All(0x4444));
  Set(5, All(0x5555));
  Set(6, All(0x6666));
  Execute({
      VLoad(4, 3, 0, 1, 0),    // LQV at 0xFF8
      VLoad(3, 4, 4, 2, 0),    // LDV el 4: nothing
      VLoad(3, 5, 8, 2, 1),    // LDV el 8 at 0x108: words 2, 3
      VLoad(1, 6, 3, 2, -1),   // LSV el 3 at 0x0FE: element 1
      VLoad(0, 6, 9, 2, 3),    // LBV el 9 at 0x103
      VLoad(2, 6, 12, 2, 2),   // LLV el 12 at 0x108: word 3
      VStore(4, 3, 0, 2, 2),   // SQV at 0x120
      VStore(3, 5, 8, 2, 8),   // SDV el 8 at 0x140
      VLoad(5, 7, 0, 2, 0),    // LRV: not built
      VStore(11, 7, 0, 2, 0),  // STV: not built
      VLoad(12, 7, 0, 2, 0),   // kinds past 11: nothing at all
  });
  EXPECT_EQ(rsp->Word(3, 0), 0x10000FF8u);
  EXPECT_EQ(rsp->Word(3, 1), 0x10000FFCu);
  EXPECT_EQ(rsp->Word(3, 2), 0x10000000u);
  EXPECT_EQ(rsp->Word(3, 3), 0x10000004u);
  EXPECT_EQ(Get(4), All(0x4444));
  EXPECT_EQ(Get(5), (Lanes{0x5555, 0x5555, 0x5555, 0x5555, 0x1000, 0x0108, 0x1000, 0x010C}));
  EXPECT_EQ(rsp->Element(6, 1), 0x00FC) << "halfword at 0x0FE";
  EXPECT_EQ(rsp->Byte(6, 9), 0x00) << "byte at 0x103";
  EXPECT_EQ(rsp->Word(6, 3), 0x10000108u);
  EXPECT_EQ(Memory::PeekWord(kDmem + 0x120), 0x10000FF8u);
  EXPECT_EQ(Memory::PeekWord(kDmem + 0x12C), 0x10000004u);
  EXPECT_EQ(Memory::PeekWord(kDmem + 0x140), 0x10000108u);
  EXPECT_EQ(Memory::PeekWord(kDmem + 0x144), 0x1000010Cu);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "LRV");
  EXPECT_EQ(messages[0].caption, "OPCODE");
  EXPECT_EQ(messages[1].text, "STV");
}

TEST_F(RspVectorTest, UnbuiltVectorInstructionTakesTheUnhandledPath) {
  Execute({V(1, 3, 1, 2)});  // VMULU
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text.rfind("Unhandled RSP Opcode (04001000): ", 0), 0u);
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001000u);
}

}  // namespace
