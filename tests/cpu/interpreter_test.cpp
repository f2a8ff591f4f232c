// The interpreter loop run on our own programs: branches, arithmetic,
// exceptions taken by instructions, the FPU as programs use it, and the
// reports for instructions the machine does not execute.
#include "cpu/interpreter.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "core/breakpoints.h"
#include "machine/lifecycle.h"
#include "core/memory.h"
#include "core/flags.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "platform/user_interface.h"
#include "tests/cpu/program.h"

namespace {

using CpuTest::Result;
using CpuTest::Result64;

// One 32-bit result: offset is what CpuTest::Result is given, and what names the row in a failure.
struct Expected {
  uint32_t offset;
  uint32_t value;
  const char* what;
};

// The same, for results read as 64 bits through Result64.
struct Expected64 {
  uint32_t offset;
  uint64_t value;
  const char* what;
};

// EXPECT rather than ASSERT, so every wrong row of a table is reported in one run, each with its
// offset in hex.
void ExpectResults(const std::vector<Expected>& table) {
  for (const Expected& e : table) {
    EXPECT_EQ(Result(e.offset), e.value) << e.what << " (offset 0x" << std::hex << e.offset << ")";
  }
}

void ExpectResults64(const std::vector<Expected64>& table) {
  for (const Expected64& e : table) {
    EXPECT_EQ(Result64(e.offset), e.value) << e.what << " (offset 0x" << std::hex << e.offset << ")";
  }
}

// SetUp empties the headless ui that collects the machine's messages. TearDown stops the emulation
// thread, detaches the ui, clears breakpoints and sets stopOnUnknownOpcode back to true, since
// ReportTest sets it both ways.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.Clear();
    TestSupport::SetUi(&ui);
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    TestSupport::SetUi(nullptr);
    Breakpoints::Clear();
    debug.stopOnUnknownOpcode.store(true);
  }
  // Runs a program that must finish without any message.
  void RunClean(const std::string& name) {
    ASSERT_TRUE(CpuTest::RunProgram(name)) << name << " did not finish";
    EXPECT_EQ(Result(4), 0u) << "a branch or exception went somewhere it must not";
    EXPECT_TRUE(ui.Messages().empty());
  }
  HeadlessUserInterface ui{false};
};

TEST_F(ProgramTest, BranchesJumpsAndTheirDelaySlots) {
  RunClean("cpu_branches");
  // The program stores the address of each linking instruction, so the expected links follow from
  // where it was assembled, and nothing here depends on its layout.
  const uint32_t jal = Result(0x30), jalr = Result(0x40), bltzal = Result(0x48);
  const uint32_t bgezal = Result(0x50);
  // By the rule below, 3 means two counts between the reads and 2 means one: the skipped slot of a
  // not-taken BEQL costs nothing.
  ExpectResults({
      // Two MFC0 reads of Count around n counts differ by n + 1: the
      // second MFC0 counts itself.
      {0x10, 3, "taken BEQ + slot cost two counts"},
      {0x14, 1, "the slot of a taken BEQ runs once"},
      {0x18, 2, "a not-taken BEQL costs one count"},
      {0x1C, 0, "a not-taken BEQL skips its slot"},
      {0x20, 3, "a not-taken BEQ and its slot cost two counts"},
      {0x24, 0x02A, "fall-through paths of BGTZ, BGEZ, BNE (signed, 32-bit conditions)"},
      {0x28, 0x6A9, "slots of the taken likely branches only"},
      {0x34, jal + 8, "JAL links PC + 8"},
      {0x38, 7, "the JAL slot runs before the target"},
      {0x3C, jal + 8, "JR returns to the link"},
      {0x44, jalr + 8, "JALR $ra,$ra links first and so jumps to PC + 8"},
      {0x4C, bltzal + 8, "BLTZAL links before it reads the condition"},
      {0x54, bgezal + 8, "a not-taken BGEZAL links"},
  });
}

TEST_F(ProgramTest, IntegerArithmeticAndPartialWords) {
  RunClean("cpu_arith");
  // DIV truncates toward zero, and the remainder takes the dividend's sign. So -7/2 gives LO -3
  // and HI -1, and 7/-2 gives LO -3 and HI 1. A zero divisor leaves LO equal to rs and HI 0, and
  // MIN/-1 gives MIN with HI 0.
  ExpectResults({
      {0x10, 0xFFFFFFFD, "DIV -7/2 LO"},      {0x14, 0xFFFFFFFF, "DIV -7/2 HI"},
      {0x18, 0xFFFFFFFD, "DIV 7/-2 LO"},      {0x1C, 1, "DIV 7/-2 HI"},
      {0x20, 0x80000000, "DIV MIN/-1 LO"},    {0x24, 0, "DIV MIN/-1 HI"},
      {0x28, 5, "DIV 5/0 LO = rs"},           {0x2C, 0, "DIV 5/0 HI"},
      {0x30, 0xFFFFFFFB, "DIV -5/0 LO = rs"}, {0x34, 0, "DIV -5/0 HI"},
      {0x38, 0x7FFFFFFC, "DIVU LO"},          {0x3C, 1, "DIVU HI"},
      {0x40, 7, "DIVU 7/0 LO = rs"},          {0x44, 0, "DIVU 7/0 HI"},
      {0x48, 0xFFFFFFFA, "MULT -2*3 LO"},     {0x4C, 0xFFFFFFFF, "MULT -2*3 HI"},
      {0x50, 1, "MULTU LO"},                  {0x54, 0xFFFFFFFE, "MULTU HI"},
      {0x118, 0x55667788, "LD lower word in the 32-bit register"},
  });
  // Doubleword results are read whole, so their upper words are checked too: DSRA32 of a negative
  // value fills them with ones, and LWU fills them with zeros.
  ExpectResults64({
      {0x60, 0x0000000080000000, "DDIVU 2^32/2 LO"},
      {0x68, 0, "DDIVU 2^32/2 HI"},
      {0x70, 0x0000000080000001, "DDIVU quotient too wide keeps its low word"},
      {0x78, 1, "DDIVU remainder"},
      {0x80, 0, "DDIV MIN/-1 LO (never faults)"},
      {0x88, 0, "DDIV MIN/-1 HI"},
      {0x90, 0x00000000FFFFFFFD, "DDIV -7/2 LO"},
      {0x98, 0x00000000FFFFFFFF, "DDIV -7/2 HI"},
      {0xA0, 0x0000000055667788, "DDIV by 0: LO = rs lower"},
      {0xA8, 0x0000000011223344, "DDIV by 0: HI = rs upper"},
      {0xB0, 0xFFFFFFFE00000001, "DMULTU of the lower words"},
      {0xB8, 0, "DMULTU HI"},
      {0xC0, 0x12345678FFFFFFFF, "DADDIU keeps the upper word ADDIU left"},
      {0xC8, 0x1234567900000000, "DADDIU carries"},
      {0xD0, 0xFFFFFFFFFFFFFFFF, "DADDIU from $zero"},
      {0xD8, 0x0000003000000000, "DSLL32"},
      {0xE0, 0x0000000008000001, "DSRL32"},
      {0xE8, 0xFFFFFFFFF8000001, "DSRA32 negative"},
      {0xF0, 0x0000000007FFFFFF, "DSRA32 positive"},
      {0xF8, 0x1122334455667788, "MTLO/MFLO move 64 bits"},
      {0x100, 0x99AABBCCDDEEFF00, "MTHI/MFHI move 64 bits"},
      {0x108, 0x0000000080000000, "LWU zero-extends"},
      {0x110, 0x1122334455667788, "LD then SD"},
      {0x120, 0x1122334455667789, "ADDIU leaves the upper word"},
  });
  // Memory holds 00 11 22 33 44 55 66 77; the register held 0xAABBCCDD
  // before each load; each store goes over 00 11 22 33.
  const uint32_t lwl[] = {0x00112233, 0x112233DD, 0x2233CCDD, 0x33BBCCDD};
  // Each array is indexed by the byte offset k of the access. LWL at +1 moves 11 22 33 into the
  // upper three bytes and keeps DD, giving 0x112233DD. LWR at +1 moves 00 11 into the lower two
  // bytes and keeps AA BB, giving 0xAABB0011.
  const uint32_t lwr[] = {0xAABBCC00, 0xAABB0011, 0xAA001122, 0x00112233};
  const uint32_t swl[] = {0xAABBCCDD, 0x00AABBCC, 0x0011AABB, 0x001122AA};
  // SWL at +1 writes the register's upper bytes AA BB CC over offsets 1 to 3, giving 0x00AABBCC.
  // SWR at +1 writes its lower bytes CC DD over offsets 0 and 1, giving 0xCCDD2233.
  const uint32_t swr[] = {0xDD112233, 0xCCDD2233, 0xBBCCDD33, 0xAABBCCDD};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Result(0x130 + 4 * k), lwl[k]) << "LWL at +" << k;
    EXPECT_EQ(Result(0x140 + 4 * k), lwr[k]) << "LWR at +" << k;
    EXPECT_EQ(Result(0x160 + 4 * k), swl[k]) << "SWL at +" << k;
    EXPECT_EQ(Result(0x170 + 4 * k), swr[k]) << "SWR at +" << k;
  }
  // LWL at +1 puts 11 22 33 in the upper bytes, then LWR at +4 fills the low byte with 44.
  // Together the pair loads the unaligned word at +1.
  EXPECT_EQ(Result(0x150), 0x11223344u) << "LWL +1 / LWR +4 pair";
}

// Each case's record is 0x20 bytes at 0x10 + 0x20 * n, so case 4 starts at 0x90. It holds the
// site, EPC, Cause, Status and the destination register. Cause 0x30 carries exception code 12,
// overflow; 0x34 carries code 13, trap; bit 31 is BD.
TEST_F(ProgramTest, OverflowAndTrapExceptions) {
  RunClean("cpu_exceptions");
  struct Case {
    int n;
    uint32_t epc;  // 0: the case's site (the instruction, or its branch)
    uint32_t cause;
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 0x00000030, "ADD overflow"},
      {1, 0, 0x00000030, "ADDI overflow"},
      {2, 0, 0x00000030, "SUB overflow"},
      {3, 0, 0x00000030, "DADDI 64-bit overflow"},
      {4, 0, 0x80000030, "ADD overflow in a delay slot names the branch"},
      {5, 0x11111110, 0x80000030, "with EXL set: EPC and BD kept"},
      {8, 0, 0x00000034, "TEQ outside a slot clears BD"},
      {6, 0x22222220, 0x00000030, "with EXL set, in a slot: to the vector, BD stays clear"},
      {7, 0, 0x00000034, "TEQ traps"},
  };
  for (const Case& c : cases) {
    const uint32_t record = 0x10 + 0x20 * c.n;
    const uint32_t epc = c.epc != 0 ? c.epc : Result(record);
    EXPECT_EQ(Result(record + 4), epc) << c.what << ": EPC";
    EXPECT_EQ(Result(record + 8), c.cause) << c.what << ": Cause";
    EXPECT_EQ(Result(record + 12), 0x2u) << c.what << ": Status (EXL)";
    if (c.n != 8) {
      EXPECT_EQ(Result(record + 16), 0x1234u) << c.what << ": destination unchanged";
    }
  }
  EXPECT_EQ(Result(0x130), 0x2u) << "ERET with ERL clears only ERL";
  EXPECT_EQ(Result(0x134), 0x0u) << "ERET with EXL clears EXL";
}

// cpu_exceptions runs again; its TLB results follow the exception records, from 0x140 on.
TEST_F(ProgramTest, TlbInstructions) {
  RunClean("cpu_exceptions");
  ExpectResults({
      {0x140, 0x6000, "TLBR PageMask"},
      {0x144, 0x12349ABC, "TLBR EntryHi: PageMask bits cleared, global bit set"},
      {0x148, 0x11, "TLBR EntryLo0"},
      {0x14C, 0x23, "TLBR EntryLo1"},
      {0x150, 0x55550000, "global bit cleared unless both EntryLo are global"},
      {0x154, 5, "TLBP hit gives the entry, bit 26 cleared"},
      {0x158, 0x04000007, "TLBP miss leaves bit 26 set"},
      {0x15C, 0x04000007, "MFC0 of register 31 reads Index"},
  });
}

TEST_F(ProgramTest, FloatingPointAsProgramsUseIt) {
  RunClean("cpu_fpu");
  // Doubles sit as in the FPU test: the less significant word in the even register and the more
  // significant word in the next. F31 pairs with F0, and F1 must keep its value.
  ExpectResults({
      {0x10, 0x00000000, "LDC1 F2: less significant word"},
      {0x14, 0x3FF00000, "LDC1 F3: more significant word"},
      {0x18, 0x00000000, "ADD.D F4"},
      {0x1C, 0x40000000, "ADD.D F5: 2.0"},
      {0x20, 2, "CVT.W.S 2.5"},
      {0x24, 4, "CVT.W.S 3.5"},
      {0x28, 0xFFFFFFFE, "TRUNC.W.S -2.7"},
      {0x2C, 0xFFFFFFFE, "CVT.W.S -2.5"},
      {0x30, 0x00800000, "C.LT.S with NaN sets the condition"},
      {0x34, 0x12, "BC1 paths: BC1T not taken, BC1FL slot"},
      {0x38, 0, "CTC1 to FCR30 is ignored"},
      {0x3C, 0xFFFFFFFF, "CTC1 to FCR31 keeps all bits"},
      {0x40, 0x00000511, "CFC1 FCR0"},
      {0x44, 0xBBBBBBBB, "LDC1 F31: less significant word"},
      {0x48, 0xAAAAAAAA, "LDC1 F31: more significant word in F0"},
      {0x4C, 0x5A5A5A5A, "F1 untouched by a double in F31"},
      {0x50, 0x89ABCDEF, "SDC1 F31: F0 first"},
      {0x54, 0x01234567, "SDC1 F31: then F31"},
      {0x58, 0xC0200000, "SWC1"},
  });
}

// --- reports --------------------------------------------------------------

constexpr uint32_t kProbe = 0x80000440;
// The probe word is poked through this cartridge address and runs at kProbe, the address every
// report names and where PC must stay.
constexpr uint32_t kProbeInCartridge = 0xB0001140;

struct ReportCase {
  uint32_t word;
  const char* text;
  bool shownWhenOff;  // shown even with "Stop on Unknown Opcodes" off
};

// Only the Coprocessor Unusable rows are shown with the option off; the others are unknown or
// unhandled encodings. Each unhandled row names the instruction in disassembly before its bytes.
const ReportCase kReports[] = {
    {0x7C000000, "Unknown Opcode (80000440): 7C 00 00 00", false},
    {0x00000001, "Unknown Opcode (80000440): 00 00 00 01", false},
    {0x04040000, "Unknown Opcode (80000440): 04 04 00 00", false},
    {0x4C000000, "Coprocessor Unusable Exception (80000440): 4C 00 00 00", true},
    {0xEC000000, "Coprocessor Unusable Exception (80000440): EC 00 00 00", true},
    {0x48000000, "Unknown COP2 Opcode (80000440): 48 00 00 00", false},
    {0x40600000, "Unknown COP0 Opcode (80000440): 40 60 00 00", false},
    {0x42000003, "Unknown COP0 Opcode (80000440): 42 00 00 03", false},
    {0x44200000, "Unknown COP1 Opcode (80000440): 44 20 00 00", false},
    {0x46000020, "Unknown COP1 Opcode (80000440): 46 00 00 20", false},
    {0x46800000, "Unknown COP1 Opcode (80000440): 46 80 00 00", false},
    {0x4600000C, "Unhandled Opcode (80000440): ROUND.W.S\tF0, F0 (46 00 00 0C)", false},
    {0x46200030, "Unhandled Opcode (80000440): C.F.D\tF0, F0 (46 20 00 30)", false},
    {0x46A00020, "Unhandled Opcode (80000440): CVT.S.L\tF0, F0 (46 A0 00 20)", false},
    {0x0000000C, "Unhandled Opcode (80000440): SYSCALL\t0x00000 (00 00 00 0C)", false},
    {0x0000002C, "Unhandled Opcode (80000440): DADD\tR0, R0, R0 (00 00 00 2C)", false},
    {0x42000006, "Unhandled Opcode (80000440): TLBWR (42 00 00 06)", false},
    {0x40200000, "Unhandled Opcode (80000440): DMFC0\tR0, Index (40 20 00 00)", false},
    {0x68000000, "Unhandled Opcode (80000440): LDL\tR0, 0x0000(R0) (68 00 00 00)", false},
    {0x04080000, "Unhandled Opcode (80000440): TGEI\tR0, 0x0000 (04 08 00 00)", false},
};

class ReportTest : public ProgramTest {
 protected:
  // Loads the report stage with `word` at the probe and runs it.
  bool RunWithProbe(uint32_t word) {
    if (!CpuTest::LoadProgram("cpu_reports")) return false;
    // The probe must read zero before the poke, so a program whose probe moved fails here instead
    // of having live code written over.
    EXPECT_EQ(Memory::PeekWord(kProbeInCartridge), 0u) << "the probe moved";
    Memory::PokeWord(kProbeInCartridge, word);
    // The run ends as soon as any message arrives; the tests take a false return as a run stopped
    // by a report, not one that finished.
    return CpuTest::RunLoadedProgram([this] { return !ui.Messages().empty(); });
  }
  void ExpectReport(const ReportCase& c) {
    const auto messages = ui.Messages();
    ASSERT_EQ(messages.size(), 1u) << "exactly one message";
    EXPECT_EQ(messages[0].text, c.text);
    EXPECT_EQ(messages[0].caption, "");
    EXPECT_EQ(messages[0].owner, MessageOwner::None);
    EXPECT_LT(static_cast<uint32_t>(Events::count), cpu.COP0[Cop0Reg::Compare])
        << "the machine paused on the report: the timer never came";
    EXPECT_EQ(cpu.PC, kProbe) << "PC stays on the instruction";
    EXPECT_EQ(Result(4), 0u) << "the instruction was not passed";
  }
};

// With the option on, every row stops the run, whether or not it is shown when off.
TEST_F(ReportTest, WithStopOnUnknownOpcodesTheMachinePausesOnTheInstruction) {
  for (const ReportCase& c : kReports) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word);
    ui.Clear();
    debug.stopOnUnknownOpcode.store(true);
    EXPECT_FALSE(RunWithProbe(c.word));
    ExpectReport(c);
  }
}

TEST_F(ReportTest, WithoutItTheInstructionIsRetriedUntilAnInterruptLeadsAway) {
  for (const ReportCase& c : kReports) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word);
    ui.Clear();
    debug.stopOnUnknownOpcode.store(false);
    // Only rows shown when off still stop. The rest run on silently until the timer interrupt
    // takes the machine past the probe, and Result(8) must then hold kProbe as the PC the
    // interrupt found.
    if (c.shownWhenOff) {
      EXPECT_FALSE(RunWithProbe(c.word));
      ExpectReport(c);
    } else {
      EXPECT_TRUE(RunWithProbe(c.word)) << "the timer interrupt must lead past the probe";
      EXPECT_TRUE(ui.Messages().empty());
      EXPECT_EQ(Result(8), kProbe) << "the interrupt found PC still on the instruction";
    }
  }
}

TEST_F(ReportTest, BreakpointsAreReportedWhateverTheOption) {
  Breakpoints::Add(kProbe);
  // The breakpoint stops the run for both values of the option, and its text takes the place of
  // the Unknown Opcode report the word gives below. ExpectReport reads only the text of the case
  // it is given.
  for (const bool option : {true, false}) {
    ui.Clear();
    debug.stopOnUnknownOpcode.store(option);
    EXPECT_FALSE(RunWithProbe(0x7F7F7F7F));
    ExpectReport({0, "Encountered breakpoint at 80000440", true});
  }
  // The same reserved word where the debugger has no breakpoint.
  Breakpoints::Clear();
  ui.Clear();
  debug.stopOnUnknownOpcode.store(true);
  EXPECT_FALSE(RunWithProbe(0x7F7F7F7F));
  ExpectReport({0, "Unknown Opcode (80000440): 7F 7F 7F 7F", false});
}

// --- the pause handshake ---------------------------------------------------------

TEST_F(ProgramTest, ANewThreadStaysParkedAtTheBootInstructionAfterARunningOneStops) {
  ASSERT_TRUE(CpuTest::LoadProgram("cpu_branches"));
  Machine::Resume();
  // The reload stops the running thread and starts a paused one, which has
  // run nothing, and runs exactly what it is stepped.
  ASSERT_TRUE(CpuTest::LoadProgram("cpu_branches"));
  // The parked thread has run nothing: PC is on the boot instruction and Count is zero. One Step
  // then moves each forward by exactly one.
  Machine::RunWhileParked([] {
    EXPECT_EQ(cpu.PC, 0xA4000040u);
    EXPECT_EQ(Events::count, 0u);
  });
  Machine::Step();
  Machine::RunWhileParked([] {
    EXPECT_EQ(cpu.PC, 0xA4000044u);
    EXPECT_EQ(Events::count, 1u);
  });
}

// --- the loop and the host's floating-point environment ----------------------

// CVT.W.S F2, F1
constexpr uint32_t kCvtWS = 0x46000000 | (1 << 11) | (2 << 6) | 36;

// Under the upward mode set before RunCpu, 2.5 would convert to 3. A result of 2 shows the loop
// ran with round to nearest even, and reading the mode after RunCpu shows the host's mode was
// restored.
TEST(CpuLoop, RoundsToNearestWhileRunningAndGivesTheHostModeBack) {
  CpuTest::FreshProcessor();
  HeadlessUserInterface ui(false);
  TestSupport::SetUi(&ui);
  // CVT.W.S F2, F1 at 0x80001000, followed by a reserved word whose report pauses the loop with PC
  // at 0x80001004.
  Memory::PokeWord(0x80001000, kCvtWS);
  Memory::PokeWord(0x80001004, 0x7C000000);  // reported: the machine pauses
  const float twoAndAHalf = 2.5f;
  // memcpy puts 2.5's bit pattern in F1 without converting it to an integer.
  std::memcpy(&cpu.FPR[1], &twoAndAHalf, 4);
  int after = -1;
  CpuTest::RunLoopUntilReport([&after] {
    std::fesetround(FE_UPWARD);
    Cpu::RunCpu();
    after = std::fegetround();
    std::fesetround(FE_TONEAREST);  // the tests after this one run here too
  });
  TestSupport::SetUi(nullptr);

  EXPECT_EQ(after, FE_UPWARD) << "the host's rounding mode comes back";
  EXPECT_EQ(cpu.FPR[2], 2u) << "2.5 rounds to even inside the loop, whatever the host had";
  EXPECT_EQ(cpu.PC, 0x80001004u);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

}  // namespace
