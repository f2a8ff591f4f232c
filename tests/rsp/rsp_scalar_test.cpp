#include <cstdio>

#include "cpu/cop0.h"
#include "rsp/rsp_disassembler.h"
#include "tests/rsp/rsp_fixture.h"

namespace {

using namespace RspAsm;

class RspScalarTest : public RspFixture {};

TEST_F(RspScalarTest, BreakAsFirstWordStopsWithHaltAndBrokeAndRaisesSpOnlyWhenAsked) {
  for (const bool interruptOnBreak : {false, true}) {
    SCOPED_TRACE(interruptOnBreak);
    Events::ClearEvents();
    rsp->gpr[1] = 0;
    Load({kBreak, Addiu(1, 0, 1)});
    SP::setters[4](interruptOnBreak ? 0x100 : 0x80);  // set / clear interrupt on break
    ASSERT_TRUE(Run());
    EXPECT_EQ(SP::state.SP_STATUS_REG & 3, 3u);
    EXPECT_EQ(SP::state.SP_PC_REG, 0x04001004u);
    EXPECT_EQ(rsp->gpr[1], 0u) << "nothing after the BREAK runs";
    EXPECT_EQ(Events::IsQueued(Events::Event::SpInterrupt), interruptOnBreak);
  }
}

TEST_F(RspScalarTest, DelaySlotRunsBeforeTheTargetAndRegimm19SkipsItWhenNotTaken) {
  Load({
      Beq(0, 0, 2),      // 0x00: taken, to 0x0C
      Addiu(1, 0, 5),    // 0x04: delay slot
      Addiu(1, 1, 100),  // 0x08: jumped over
      Addiu(2, 1, 1),    // 0x0C: target sees the delay slot's result
      Addiu(3, 0, -1),   // 0x10
      I(1, 3, 19, 3),    // 0x14: REGIMM rt 19 on a negative value: not taken
      Addiu(4, 0, 7),    // 0x18: nullified delay slot
      Addiu(5, 0, 9),    // 0x1C
      I(1, 0, 19, 2),    // 0x20: taken (0 >= 0), links, to 0x2C
      Addiu(6, 0, 11),   // 0x24: delay slot runs
      Addiu(6, 0, 99),   // 0x28: jumped over
      kBreak,            // 0x2C
  });
  ASSERT_TRUE(Run());
  EXPECT_EQ(rsp->gpr[1], 5u);
  EXPECT_EQ(rsp->gpr[2], 6u);
  EXPECT_EQ(rsp->gpr[4], 0u) << "the delay slot of a not-taken REGIMM 19 is skipped";
  EXPECT_EQ(rsp->gpr[5], 9u);
  EXPECT_EQ(rsp->gpr[6], 11u);
  EXPECT_EQ(rsp->gpr[31], 0x04001028u) << "the link is the address after the delay slot";
}

TEST_F(RspScalarTest, JalAndJrStayInImem) {
  Load({I(3, 0, 0, 0x04001200 >> 2)}, 0x100);  // JAL 0x200
  Load({Addiu(1, 0, 1), Addiu(2, 0, 2), kBreak}, 0x104);
  Load({R(8, 31, 0, 0), Addiu(3, 0, 3)}, 0x200);  // JR $31 with a delay slot
  ASSERT_TRUE(Run(0x100));
  EXPECT_EQ(rsp->gpr[31], 0x04001108u);
  EXPECT_EQ(rsp->gpr[1], 1u) << "JAL's delay slot";
  EXPECT_EQ(rsp->gpr[2], 2u) << "JR returns to offset 0x108";
  EXPECT_EQ(rsp->gpr[3], 3u) << "JR's delay slot";
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001110u);
}

// Each IMEM word's operation is kept from its last run; a word rewritten
// since runs as rewritten, whoever wrote it: an overlay the microcode DMAs
// over code it ran before, or a poke from outside.
TEST_F(RspScalarTest, RewrittenImemWordsRunAsRewritten) {
  constexpr uint32_t kOverlay = 0x00002000;  // RDRAM
  Load({
      Lui(1, 0x0400), Ori(1, 1, 0x1100), Mtc0(1, 0),  // SP_MEM_ADDR: IMEM + 0x100
      Ori(1, 0, kOverlay), Mtc0(1, 1),                // SP_DRAM_ADDR
      Addiu(1, 0, 7), Mtc0(1, 2),                     // SP_RD_LEN: two words
      I(2, 0, 0, 0x04001100 >> 2),                    // J 0x100
      kNop,
  });
  const uint32_t overlays[][2] = {
      {Addiu(5, 0, 1), kBreak},
      {Addiu(5, 0, 2), kBreak},
      {V(16, 3, 1, 2), kBreak},  // VADD V3, V1, V2
      {V(17, 3, 1, 2), kBreak},  // VSUB V3, V1, V2 at the same word
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Memory::PokeWord(kOverlay, overlays[i][0]);
    Memory::PokeWord(kOverlay + 4, overlays[i][1]);
    rsp->gpr[5] = 0;
    rsp->SetElement(1, 0, 10);
    rsp->SetElement(2, 0, 3);
    ASSERT_TRUE(Run());
    const uint32_t expected[] = {1, 2, 13, 7};
    if (i < 2) {
      EXPECT_EQ(rsp->gpr[5], expected[i]);
    } else {
      EXPECT_EQ(rsp->Element(3, 0), expected[i]);
    }
  }
  // A word poked between runs.
  Load({Addiu(6, 0, 1), kBreak});
  ASSERT_TRUE(Run());
  Load({Addiu(6, 0, 9)});
  ASSERT_TRUE(Run());
  EXPECT_EQ(rsp->gpr[6], 9u);
}

TEST_F(RspScalarTest, FetchWrapsFromTheLastImemWordToTheFirst) {
  Load({Addiu(1, 0, 1)}, 0xFFC);
  Load({kBreak}, 0);
  ASSERT_TRUE(Run(0xFFC));
  EXPECT_EQ(rsp->gpr[1], 1u);
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001004u);
}

TEST_F(RspScalarTest, LoadsAndStoresWrapWithinDmemAndSplitUnalignedAccesses) {
  Memory::PokeWord(kDmem + 0xFFC, 0x80C1D2E3);
  Memory::PokeWord(kDmem + 0x10, 0x11223344);
  Memory::PokeWord(kDmem + 0x14, 0x55667788);
  Load({
      Addiu(1, 0, -4),     // base 0xFFFFFFFC
      Lw(2, 1, 0),         // DMEM 0xFFC
      I(32, 1, 3, 0),      // LB 0x80
      I(36, 1, 4, 0),      // LBU 0x80
      I(33, 0, 5, 0x11),   // LH at an odd address: bytes 0x11, 0x12
      Lw(6, 0, 0x13),      // LW at 0x13: bytes 0x13..0x16
      I(37, 0, 7, 0xFFF),  // LHU at 0xFFF: last DMEM byte, then IMEM's first
      Addiu(0, 0, 55),     // into $zero
      R(37, 0, 0, 8),      // $zero reads 0
      Lui(9, 0xA1B2),
      Ori(9, 9, 0xC3D4),
      Sw(9, 0, 0x21),     // unaligned store, bytes 0x21..0x24
      I(41, 0, 9, 0x31),  // SH at an odd address
      Sw(9, 0, 0x1004),   // 0x1004 & 0xFFF = 0x004
      kBreak,
  });
  ASSERT_TRUE(Run());
  EXPECT_EQ(rsp->gpr[2], 0x80C1D2E3u);
  EXPECT_EQ(rsp->gpr[3], 0xFFFFFF80u);
  EXPECT_EQ(rsp->gpr[4], 0x00000080u);
  EXPECT_EQ(rsp->gpr[5], 0x2233u);
  EXPECT_EQ(rsp->gpr[6], 0x44556677u);
  EXPECT_EQ(rsp->gpr[7], 0xE300u | (Addiu(1, 0, -4) >> 24));
  EXPECT_EQ(rsp->gpr[0], 0u);
  EXPECT_EQ(rsp->gpr[8], 0u);
  EXPECT_EQ(Memory::PeekWord(kDmem + 0x20), 0x00A1B2C3u);
  EXPECT_EQ(Memory::PeekByte(kDmem + 0x24), 0xD4u);
  EXPECT_EQ(Memory::PeekByte(kDmem + 0x31), 0xC3u);
  EXPECT_EQ(Memory::PeekByte(kDmem + 0x32), 0xD4u);
  EXPECT_EQ(Memory::PeekWord(kDmem + 0x004), 0xA1B2C3D4u);
}

TEST_F(RspScalarTest, ArithmeticLogicAndShiftsWrapWithoutTraps) {
  Load({
      Lui(1, 0x7FFF),
      Ori(1, 1, 0xFFFF),  // 0x7FFFFFFF
      I(8, 1, 2, 1),      // ADDI overflows quietly
      R(32, 1, 1, 3),     // ADD
      R(34, 0, 1, 4),     // SUB 0 - r1
      Lui(5, 0xF0F0),
      Ori(5, 5, 0x00FF),
      R(36, 5, 1, 6),
      R(37, 5, 0, 7),
      R(38, 5, 1, 8),
      R(39, 5, 0, 9),  // AND OR XOR NOR
      I(12, 5, 10, 0xFFFF),
      I(14, 5, 11, 0x0F0F),  // ANDI XORI
      R(0, 0, 5, 12, 4),
      R(2, 0, 5, 13, 4),
      R(3, 0, 5, 14, 4),  // SLL SRL SRA
      Addiu(15, 0, 36),   // shift by 36 & 31 = 4
      R(4, 15, 5, 16),
      R(6, 15, 5, 17),
      R(7, 15, 5, 18),  // SLLV SRLV SRAV
      kBreak,
  });
  ASSERT_TRUE(Run());
  EXPECT_EQ(rsp->gpr[2], 0x80000000u);
  EXPECT_EQ(rsp->gpr[3], 0xFFFFFFFEu);
  EXPECT_EQ(rsp->gpr[4], 0x80000001u);
  EXPECT_EQ(rsp->gpr[6], 0x70F000FFu);
  EXPECT_EQ(rsp->gpr[7], 0xF0F000FFu);
  EXPECT_EQ(rsp->gpr[8], 0x8F0FFF00u);
  EXPECT_EQ(rsp->gpr[9], 0x0F0FFF00u);
  EXPECT_EQ(rsp->gpr[10], 0x000000FFu);
  EXPECT_EQ(rsp->gpr[11], 0xF0F00FF0u);
  EXPECT_EQ(rsp->gpr[12], 0x0F000FF0u);
  EXPECT_EQ(rsp->gpr[13], 0x0F0F000Fu);
  EXPECT_EQ(rsp->gpr[14], 0xFF0F000Fu);
  EXPECT_EQ(rsp->gpr[16], 0x0F000FF0u);
  EXPECT_EQ(rsp->gpr[17], 0x0F0F000Fu);
  EXPECT_EQ(rsp->gpr[18], 0xFF0F000Fu);
}

TEST_F(RspScalarTest, UnhandledInstructionReportsAndStopsOnItOrIsIgnored) {
  const uint32_t subu = R(35, 0, 0, 1);
  Load({Addiu(2, 0, 1), subu, Addiu(3, 0, 1), kBreak});
  ASSERT_TRUE(Run());
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  char expected[400];
  std::snprintf(expected, sizeof expected, "Unhandled RSP Opcode (04001004): %s (00 00 08 23)",
                RspDisassembler::Disassemble(0x04001004, subu).c_str());
  EXPECT_EQ(messages[0].text, expected);
  EXPECT_EQ(messages[0].caption, "");
  EXPECT_EQ(rsp->gpr[3], 0u) << "stopped on the SUBU";
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001004u);
  EXPECT_EQ(SP::state.SP_STATUS_REG & 3, 0u) << "a report is no halt";

  // The next start runs the same word again; with reports off it is
  // skipped and the program goes on.
  debug.stopOnUnknownOpcode.store(false);
  ui.Clear();
  ASSERT_TRUE(Run(4));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(rsp->gpr[3], 1u);
  EXPECT_EQ(SP::state.SP_STATUS_REG & 3, 3u);
}

TEST_F(RspScalarTest, BreakpointIsReportedAndStopsOnTheWord) {
  Breakpoints::Add(0x04001008);
  shell.debuggerOpen.store(true);
  Load({Addiu(1, 0, 1), Addiu(2, 0, 2), 0x7F7F7F7F, kBreak});
  // With the debugger open a start only loads the program counter.
  SP::state.SP_PC_REG = kImem;
  SP::setters[4](0x5);
  EXPECT_FALSE(Rsp::Running());
  shell.debuggerOpen.store(false);
  SP::setters[4](0x5);
  EXPECT_FALSE(Rsp::Running());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Encountered breakpoint at 04001008");
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001008u);
}

TEST_F(RspScalarTest, Cop0MovesUseTheSpSettersAndTellAboutRegistersPastFifteen) {
  SP::state.SP_SEMAPHORE_REG = 1;
  for (uint32_t i = 0; i < 0x20; i += 4) Memory::PokeWord(0x2000 + i, 0xC0DE0000 + i);
  Load({
      Mfc0(1, 7),  // semaphore, left as it is
      Lui(2, 0x0000),
      Ori(2, 2, 0x2000),
      Mtc0(2, 1),  // SP_DRAM_ADDR_REG
      Ori(3, 0, 0x0100),
      Mtc0(3, 0),  // SP_MEM_ADDR_REG = DMEM 0x100
      Ori(4, 0, 0x1F),
      Mtc0(4, 2),       // SP_RD_LEN_REG: 32 bytes at once
      Lw(5, 0, 0x11C),  // the copy is already there
      Mfc0(6, 0),
      Mfc0(7, 20),
      Mtc0(7, 21),  // rsp20, rsp21
      kBreak,
  });
  ASSERT_TRUE(Run());
  EXPECT_EQ(rsp->gpr[1], 1u);
  EXPECT_EQ(SP::state.SP_SEMAPHORE_REG, 1u) << "an RSP read does not take the semaphore";
  EXPECT_EQ(rsp->gpr[5], 0xC0DE001Cu);
  EXPECT_EQ(rsp->gpr[6], 0x04000100u);
  EXPECT_EQ(rsp->gpr[7], 0u);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "MFC0 - TBD");
  EXPECT_EQ(messages[0].caption, "OPCODE");
  EXPECT_EQ(messages[1].text, "MTC0 - TBD");
  EXPECT_EQ(messages[1].caption, "OPCODE");
}

TEST_F(RspScalarTest, MicrocodeThatSetsHaltStopsAfterThatInstruction) {
  Load({Ori(1, 0, 0x2), Mtc0(1, 4), Addiu(2, 0, 2), Addiu(3, 0, 3), kBreak});
  ASSERT_TRUE(Run());
  EXPECT_EQ(SP::state.SP_STATUS_REG & 3, 3u);
  EXPECT_EQ(rsp->gpr[2], 0u);
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001008u);
}

TEST_F(RspScalarTest, MemoryFaultEndsOnlyTheRspThreadAndResetBringsItBack) {
  // A DMA from past the end of RDRAM.
  Load({Mtc0(0, 0), Lui(1, 0x0080), Mtc0(1, 1), Ori(2, 0, 0xFF), Mtc0(2, 2), kBreak});
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Rsp::ThreadEnded());
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "Attempt to DMA to unmapped memory via RSP! Address = 04000000, PC = 04001014\n\n"
            "Emulation has been terminated.");
  EXPECT_EQ(messages[0].caption, "Fatal Non-recoverable Error");
  // Start and halt do not hang with no thread behind them.
  SP::setters[4](0x5);
  SP::setters[4](0x2);
  EXPECT_FALSE(Rsp::Running());

  Rsp::Reset();
  EXPECT_FALSE(Rsp::ThreadEnded());
  Load({Addiu(1, 0, 42), kBreak});
  ASSERT_TRUE(Run());
  EXPECT_EQ(rsp->gpr[1], 42u);

  // A write outside the flat space's committed pieces from the RDP.
  ui.Clear();
  Memory::PokeWord(kDmem + 0x100, 0xFF100000 | 319);  // colour image, 16-bit
  Memory::PokeWord(kDmem + 0x104, 0x00800000);
  Memory::PokeWord(kDmem + 0x108, 0xF6000000 | (8 << 12));  // fill 0..2, row 0
  Memory::PokeWord(kDmem + 0x10C, 0);
  Load({Ori(1, 0, 0x100), Mtc0(1, 8), Ori(1, 0, 0x108), Mtc0(1, 9), Ori(1, 0, 0x110), Mtc0(1, 9),
        kBreak});
  Rdp::dumpEnabled.store(false);
  ASSERT_TRUE(Run());
  Rdp::dumpEnabled.store(true);
  messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "Attempt to access unmapped memory via RSP! Address = 00800000, PC = 04001018\n\n"
            "Emulation has been terminated.");
  Rsp::Reset();
}

}  // namespace
