// The interpreter loop on small programs of the tests' own: code rewritten
// after it ran (by every path that writes memory), one physical word run
// through two segments, branches across pages, Random as passes count it,
// pass boundaries around a taken branch's delay slot, branches and ERET
// in delay slots, register 0, and the instruction a host fault names. Each
// program also runs in the loop's checked variant, which takes every
// instruction alone in a full pass: the two must agree.
#include "cpu/interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/flags.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/watchpoints.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "platform/fault_guard.h"
#include "platform/user_interface.h"
#include "rsp/sp_dp.h"
#include "tests/support/mips_asm.h"
#include "tests/cpu/program.h"

namespace {

using namespace MipsAsm;

constexpr uint32_t kProgram = 0x80001000;
constexpr uint32_t kVector = 0x80000180;

// A register state worth comparing between two runs.
struct Outcome {
  uint32_t gpr[32];
  uint32_t pc;
  uint64_t count;
  uint32_t random, status, cause, epc;
  uint32_t branchTarget;  // of the last taken branch: a saved state holds it
  bool operator==(const Outcome&) const = default;
};

// The processor as it is now.
Outcome Now() {
  Outcome o{};
  for (int r = 0; r < 32; ++r) o.gpr[r] = cpu.GPR[r];
  o.pc = cpu.PC;
  o.count = Events::count;
  o.random = cpu.COP0[Cop0Reg::Random];
  o.status = cpu.COP0[Cop0Reg::Status];
  o.cause = cpu.COP0[Cop0Reg::Cause];
  o.epc = cpu.COP0[Cop0Reg::EPC];
  o.branchTarget = cpu.branchTarget;
  return o;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << std::hex << "pc " << o.pc << " count " << o.count << " t0-t5";
  for (uint32_t r = kT0; r <= kT5; ++r) out << " " << o.gpr[r];
  return out << " random " << o.random << " cause " << o.cause << " epc " << o.epc
             << " branch target " << o.branchTarget;
}

enum class Variant { Plain, Checked };

class LoopTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    CpuTest::FreshProcessor();
    Memory::AddRegisterRanges();
    ui.Clear();
    TestSupport::SetUi(&ui);
    debug.stopOnUnknownOpcode.store(true);
    if (GetParam() == Variant::Checked) {
      // A watchpoint on memory no program here touches: the loop runs its
      // checked variant, one instruction per full pass.
      Watchpoints::Add(0x00F00000, 0x00F00003, Watchpoints::kRead | Watchpoints::kWrite);
    }
  }
  void TearDown() override {
    Watchpoints::Clear();
    TestSupport::SetUi(nullptr);
    MI::InstallEventHandlers();
    Cop0::Install();
  }

  static void Poke(uint32_t address, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) Memory::PokeWord(address + 4 * i, words[i]);
  }

  // Runs from PC until an instruction is reported.
  Outcome Run() {
    CpuTest::RunLoopUntilReport();
    return Now();
  }

  HeadlessUserInterface ui{false};
};

uint32_t Hi(uint32_t address) { return (address + 0x8000) >> 16; }
int32_t Lo(uint32_t address) { return static_cast<int16_t>(address & 0xFFFF); }

// --- code rewritten after it ran ----------------------------------------------------

// At `base`: ADDIU T0 by 1, which `rewrite` replaces; the first time round
// the rewrite runs and the program jumps back, the second time it stops.
std::vector<uint32_t> RewritingProgram(uint32_t base, const std::vector<uint32_t>& rewrite) {
  std::vector<uint32_t> words = {Addiu(kT0, kT0, 1), 0, Addiu(kT1, kZero, 1)};
  words.insert(words.end(), rewrite.begin(), rewrite.end());
  words.push_back(J(base));
  words.push_back(kNop);
  words.push_back(kStop);
  words[1] = Bne(kT1, kZero, static_cast<int32_t>(words.size() - 1 - 2));
  return words;
}

constexpr uint32_t kNewWord = 0x25080100;  // ADDIU T0, T0, 0x100

// Stores kNewWord over the word at `target` (T2, T3).
std::vector<uint32_t> StoreWordOver(uint32_t target) {
  return {Lui(kT2, kNewWord >> 16), Ori(kT2, kT2, kNewWord & 0xFFFF), Lui(kT3, Hi(target)),
          Sw(kT2, kT3, Lo(target))};
}

struct RewriteCase {
  const char* how;
  uint32_t base;                                           // where the program runs
  std::function<std::vector<uint32_t>(uint32_t)> rewrite;  // the words that rewrite base
  std::function<void()> prepare;                           // before the run
  uint32_t t0;                                             // T0 at the end
};

TEST_P(LoopTest, CodeRewrittenAfterItRanRunsAsRewritten) {
  const RewriteCase cases[] = {
      {"a word store", kProgram, StoreWordOver, nullptr, 0x101},
      {"a byte store", kProgram,
       [](uint32_t base) {
         return std::vector<uint32_t>{Addiu(kT2, kZero, 0x40), Lui(kT3, Hi(base + 3)),
                                      Sb(kT2, kT3, Lo(base + 3))};
       },
       nullptr, 0x41},
      {"a doubleword store from the page before", kProgram,
       [](uint32_t base) {
         // SD writes the upper word (zero) at base - 4, the lower at base.
         std::vector<uint32_t> words = StoreWordOver(base - 4);
         words.back() = Sd(kT2, kT3, Lo(base - 4));
         return words;
       },
       nullptr, 0x101},
      {"a cartridge DMA", kProgram,
       [](uint32_t) {
         return std::vector<uint32_t>{
             Lui(kT3, 0xA460),         Ori(kT2, kZero, 0x1000), Sw(kT2, kT3, 0),  // DRAM address
             Lui(kT2, 0x1000),         Ori(kT2, kT2, 0x0100),   Sw(kT2, kT3, 4),  // cartridge
             Addiu(kT2, kZero, 3),     Sw(kT2, kT3, 0xC),                         // 4 bytes
         };
       },
       [] { Memory::PokeWord(0xB0000100, kNewWord); }, 0x101},
      {"an SP DMA from DMEM", kProgram,
       [](uint32_t) {
         return std::vector<uint32_t>{
             Lui(kT3, 0xA404),     Lui(kT2, 0x0400),     Sw(kT2, kT3, 0),          // DMEM 0
             Ori(kT2, kZero, 0x1000), Sw(kT2, kT3, 4),                             // RDRAM
             Addiu(kT2, kZero, 3), Sw(kT2, kT3, 0xC),                              // 4 bytes out
         };
       },
       [] { Memory::PokeWord(0xA4000000, kNewWord); }, 0x101},
      {"a store into code in DMEM", 0xA4000100, StoreWordOver, nullptr, 0x101},
      {"a store into code in PIF RAM, never kept decoded", 0xBFC007C0, StoreWordOver, nullptr,
       0x101},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.how);
    SetUp();
    Poke(c.base, RewritingProgram(c.base, c.rewrite(c.base)));
    if (c.prepare) c.prepare();
    cpu.PC = c.base;
    const Outcome o = Run();
    EXPECT_EQ(o.gpr[kT0], c.t0);
    EXPECT_EQ(Memory::PeekWord(o.pc), kStop);
  }
}

// What the debugger does: a word poked while the machine holds still.
TEST_P(LoopTest, AWordPokedBetweenRunsIsTheOneThatRuns) {
  Poke(kProgram, {Addiu(kT0, kT0, 1), kStop});
  cpu.PC = kProgram;
  EXPECT_EQ(Run().gpr[kT0], 1u);
  Memory::PokeWord(kProgram, kNewWord);
  cpu.PC = kProgram;
  EXPECT_EQ(Run().gpr[kT0], 0x101u);
}

// --- segments and pages ----------------------------------------------------------------

// One physical word run as KSEG0 and as KSEG1: a jump keeps the segment of
// the PC it runs at, and links in it.
TEST_P(LoopTest, AJumpKeepsTheSegmentItRunsIn) {
  Poke(0x80002000, {Jal(0x80002010), kNop, kStop, kStop, kStop});
  for (const uint32_t segment : {0x80000000u, 0xA0000000u, 0x80000000u}) {
    SCOPED_TRACE(segment);
    cpu.PC = segment | 0x2000;
    const Outcome o = Run();
    EXPECT_EQ(o.pc, segment | 0x2010);
    EXPECT_EQ(o.gpr[kRa], segment | 0x2008);
  }
}

// A branch in a page's last word has its delay slot in the next page, and
// a target in a third.
TEST_P(LoopTest, BranchesAcrossPages) {
  Poke(0x80002FF8, {Addiu(kT0, kZero, 5), Beq(kZero, kZero, (0x80004000 - 0x80003000) / 4)});
  Poke(0x80003000, {Addiu(kT1, kZero, 7), kStop});
  Poke(0x80004000, {Addiu(kT2, kZero, 9), Beq(kZero, kZero, -3), Addiu(kT3, kT3, 1)});
  Poke(0x80003FFC, {kStop});
  cpu.PC = 0x80002FF8;
  const Outcome o = Run();
  EXPECT_EQ(o.gpr[kT0], 5u);
  EXPECT_EQ(o.gpr[kT1], 7u);
  EXPECT_EQ(o.gpr[kT2], 9u);
  EXPECT_EQ(o.gpr[kT3], 1u) << "the backward branch's slot ran once";
  EXPECT_EQ(o.pc, 0x80003FFCu);
}

// --- Random ---------------------------------------------------------------------------------

// Random counts passes down from the top to Wired and round again; with
// Wired above the top it wraps through zero. A jump of Count does not move
// it.
TEST_P(LoopTest, RandomCountsPasses) {
  struct Case {
    uint32_t wired, nops;
    bool countJump;
  };
  const Case cases[] = {{0, 0, false},  {0, 46, false},  {0, 47, false}, {0, 60, false},
                        {40, 6, false}, {40, 7, false},  {40, 30, false}, {47, 3, false},
                        {63, 50, false}, {5, 100, false}, {20, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wired " << c.wired << " nops " << c.nops);
    SetUp();
    std::vector<uint32_t> words = {Addiu(kT0, kZero, static_cast<int32_t>(c.wired)),
                                   Mtc0(kT0, Cop0Reg::Wired)};
    if (c.countJump) {
      words.push_back(Lui(kT2, 0x4000));
      words.push_back(Mtc0(kT2, Cop0Reg::Count));
    }
    words.insert(words.end(), c.nops, kNop);
    words.push_back(Mfc0(kT1, Cop0Reg::Random));
    words.push_back(kStop);
    Poke(kProgram, words);
    cpu.PC = kProgram;
    const Outcome o = Run();

    // The register as the loop always counted it: once per pass after the
    // write of Wired set it to the top.
    uint32_t random = Cpu::kRandomTop;
    auto pass = [&] { random = random == c.wired ? Cpu::kRandomTop : random - 1; };
    for (uint32_t i = 0; i < c.nops + (c.countJump ? 2 : 0) + 1; ++i) pass();
    EXPECT_EQ(o.gpr[kT1], random) << "read by MFC0";
    pass();  // the reported instruction's pass
    EXPECT_EQ(o.random, random) << "held in the register once the loop stopped";
  }
}

// --- pass boundaries around a taken branch ---------------------------------------------------

struct Seen {
  uint64_t count;
  uint32_t pc;
  uint32_t delayState;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;

void Look() {
  Events::PopEvent();
  seen.push_back({Events::count, cpu.PC, cpu.delayState});
}

// An event is delivered at the boundary before the pass at its count: on
// the slot's boundary the slot is pending (delayState 1, PC on it), on the
// next one PC is the target. The program's results do not change.
TEST_P(LoopTest, EventsAtEveryBoundaryOfATakenBranch) {
  struct Branch {
    const char* what;
    uint32_t word;   // at kProgram + 4, reaching kProgram + 0x14
    uint32_t setup;  // at kProgram
  };
  const Branch branches[] = {
      {"BEQ", Beq(kZero, kZero, 3), Addiu(kT0, kZero, 5)},
      {"J", J(kProgram + 0x14), Addiu(kT0, kZero, 5)},
      {"JR", Jr(kT4), Addiu(kT0, kZero, 5)},
      {"BNEL", Bnel(kT4, kZero, 3), Addiu(kT0, kZero, 5)},
  };
  const Events::Event kLook = Events::Event::SiInterrupt;
  for (const Branch& b : branches) {
    for (uint64_t at = 0; at <= 5; ++at) {
      SCOPED_TRACE(testing::Message() << b.what << " event at " << at);
      SetUp();
      Events::SetHandler(kLook, Look);
      seen.clear();
      Poke(kProgram, {b.setup, b.word, Addiu(kT1, kZero, 7), Addiu(kT2, kZero, 9), kNop,
                      Addiu(kT3, kZero, 11), kStop});
      cpu.GPR[kT4] = kProgram + 0x14;
      cpu.PC = kProgram;
      Events::ScheduleEvent(at, kLook);
      const Outcome o = Run();
      const Seen expected[] = {{0, kProgram, 0},        {1, kProgram + 4, 0},
                               {2, kProgram + 8, 1},    {3, kProgram + 0x14, 0},
                               {4, kProgram + 0x18, 0}, {5, kProgram + 0x18, 0}};
      if (at < 5) {
        EXPECT_EQ(seen, std::vector<Seen>{expected[at]});
      } else {
        EXPECT_TRUE(seen.empty()) << "the loop stopped before";
      }
      EXPECT_EQ(o.gpr[kT0], 5u);
      EXPECT_EQ(o.gpr[kT1], 7u);
      EXPECT_EQ(o.gpr[kT2], 0u);
      EXPECT_EQ(o.gpr[kT3], 11u);
      EXPECT_EQ(o.pc, kProgram + 0x18);
    }
  }
}

// --- what runs in a delay slot ------------------------------------------------------------

TEST_P(LoopTest, BranchesAndEretInDelaySlots) {
  struct Case {
    const char* what;
    std::vector<uint32_t> start;  // at kProgram
    uint32_t t0, t1, t2;
    uint32_t stop;
  };
  // A at kProgram + 0x20 sets T1, B at + 0x40 sets T2; each then stops.
  const Case cases[] = {
      {"a branch in a slot: its slot runs, then its target; the first target is dropped",
       {Beq(kZero, kZero, 7), Beq(kZero, kZero, 14), Addiu(kT0, kZero, 1), kStop},
       1, 0, 3, kProgram + 0x44},
      {"a branch-likely not taken in a slot skips its own slot; the first target wins",
       {Beq(kZero, kZero, 7), Bnel(kZero, kZero, 14), Addiu(kT0, kZero, 1), kStop},
       0, 2, 0, kProgram + 0x24},
      {"ERET in a slot: the branch's target wins over EPC",
       {Beq(kZero, kZero, 7), kEret, Addiu(kT0, kZero, 1), kStop},
       0, 2, 0, kProgram + 0x24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Poke(kProgram, c.start);
    Poke(kProgram + 0x20, {Addiu(kT1, kZero, 2), kStop});
    Poke(kProgram + 0x40, {Addiu(kT2, kZero, 3), kStop});
    cpu.COP0[Cop0Reg::EPC] = kProgram + 0x40;
    cpu.COP0[Cop0Reg::Status] |= StatusBit::EXL;
    cpu.PC = kProgram;
    const Outcome o = Run();
    EXPECT_EQ(o.gpr[kT0], c.t0);
    EXPECT_EQ(o.gpr[kT1], c.t1);
    EXPECT_EQ(o.gpr[kT2], c.t2);
    EXPECT_EQ(o.pc, c.stop);
  }
}

// An exception in a delay slot returns to the branch.
TEST_P(LoopTest, AnExceptionInADelaySlotReturnsToItsBranch) {
  Poke(kVector, {kStop});
  Poke(kProgram, {Lui(kT0, 0x7FFF), Beq(kZero, kZero, 5), Add(kT1, kT0, kT0), kStop});
  cpu.COP0[Cop0Reg::Status] = 0;
  cpu.PC = kProgram;
  const Outcome o = Run();
  EXPECT_EQ(o.pc, kVector);
  EXPECT_EQ(o.epc, kProgram + 4);
  EXPECT_EQ(o.cause & 0x7C, 12u << 2) << "overflow";
  EXPECT_NE(o.cause & CauseBit::BD, 0u);
  EXPECT_EQ(o.gpr[kT1], 0u);
}

// --- register 0 -----------------------------------------------------------------------------

// Register 0 reads as zero whatever is written to it; a load into it still
// reads (the semaphore's read sets it), and ADD into it still traps.
TEST_P(LoopTest, RegisterZeroStaysZeroAndItsLoadsAndTrapsStillHappen) {
  constexpr uint32_t kSemaphore = 0xA404001C;
  Poke(kVector, {kStop});
  Poke(kProgram, {
                     Lui(kT0, 0x7FFF), Ori(kT0, kT0, 0xFFFF),
                     Addiu(kZero, kZero, 5), Lui(kZero, 0x1234), Sll(kZero, kT0, 4),
                     Mfc0(kZero, Cop0Reg::Count), Addu(kZero, kT0, kT0),
                     Lui(kT3, Hi(kSemaphore)), Lw(kZero, kT3, Lo(kSemaphore)),
                     Lwl(kZero, kT3, Lo(kSemaphore)),
                     Addu(kT1, kZero, kZero), Addiu(kT2, kZero, 3),
                     Add(kZero, kT0, kT0),  // overflows
                     kStop,
                 });
  cpu.COP0[Cop0Reg::Status] = 0;
  SP::state.SP_SEMAPHORE_REG = 0;
  cpu.PC = kProgram;
  const Outcome o = Run();
  EXPECT_EQ(o.gpr[kZero], 0u);
  EXPECT_EQ(o.gpr[kT1], 0u);
  EXPECT_EQ(o.gpr[kT2], 3u);
  EXPECT_EQ(SP::state.SP_SEMAPHORE_REG, 1u) << "the load into register 0 read the register";
  EXPECT_EQ(o.pc, kVector) << "ADD into register 0 trapped";
  EXPECT_EQ(o.epc, kProgram + 0x30);
}

// --- host faults ------------------------------------------------------------------------------

// An access with no memory behind it ends the loop with a host fault, and
// the message names the instruction that made it: after a few instructions
// of the fast path, in a delay slot, across RDRAM's end, or as the fetch of
// an instruction.
TEST_P(LoopTest, AHostFaultNamesTheInstructionThatMadeIt) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // after the three words that set T3, T4 and T0
    uint32_t pc;                  // of the instruction that faults
  };
  constexpr uint32_t kFirst = kProgram + 0xC;
  const Case cases[] = {
      {"a word store", {Sw(kT0, kT3, 0), kStop}, kFirst},
      {"a word load", {Lw(kT1, kT3, 0), kStop}, kFirst},
      {"a word load across RDRAM's end", {kNop, Lw(kT1, kT4, -2), kStop}, kFirst + 4},
      {"a doubleword load whose second word is past RDRAM", {Ld(kT1, kT4, -4), kStop}, kFirst},
      {"a store in a delay slot", {Beq(kZero, kZero, 1), Sw(kT0, kT3, 0), kStop}, kFirst + 4},
      {"the fetch after a jump", {J(0x80800000), kNop, kStop}, 0x80800000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::vector<uint32_t> words = {Lui(kT3, 0x8080), Lui(kT4, 0x8040), Addiu(kT0, kZero, 1)};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Poke(kProgram, words);
    cpu.PC = kProgram;
    bool faulted = false;
    FaultGuard::FaultRecord record;
    CpuTest::RunLoopUntilReport([&] {
      faulted = !FaultGuard::Run([] { Cpu::RunCpu(); }, &record);
      // As the emulation thread does when its loop ends that way.
      Cop0::HoldRandom();
    });
    ASSERT_TRUE(faulted);
    EXPECT_EQ(cpu.PC, c.pc);
    const std::string message = Memory::FaultMessage(record.address, cpu.PC, "");
    EXPECT_TRUE(message.starts_with("Attempt to access unmapped memory! Address = ")) << message;
  }
}

// The checked variant runs every program above one instruction at a time;
// both must end the same way.
TEST(LoopVariants, ThePlainAndTheCheckedLoopAgreeOnAProgramOfEverything) {
  auto run = [](bool checked) {
    CpuTest::FreshProcessor();
    Memory::AddRegisterRanges();
    HeadlessUserInterface ui(false);
    TestSupport::SetUi(&ui);
    if (checked) Watchpoints::Add(0x00F00000, 0x00F00003, Watchpoints::kRead);
    // A loop of arithmetic, loads, stores, branches of every kind with
    // their slots, a jump and link, Random and Count, run 200 times.
    const uint32_t data = 0x80003000;
    Memory::PokeWord(0x80001200, kStop);
    const std::vector<uint32_t> words = {
        Addiu(kT5, kZero, 200), Lui(kT4, Hi(data)),
        /* loop: */ Lw(kT0, kT4, Lo(data)), Addu(kT0, kT0, kT5), Sw(kT0, kT4, Lo(data)),
        Sll(kT1, kT0, 3), Beq(kT1, kZero, 2), Addiu(kT2, kT2, 1), Addiu(kT3, kT3, 2),
        Bnel(kT2, kZero, 1), Addiu(kT3, kT3, 5), Jal(kProgram + 0x100), kNop,
        Mfc0(kT1, Cop0Reg::Random), Addu(kT3, kT3, kT1), Addiu(kT5, kT5, -1),
        Bne(kT5, kZero, -15), Sb(kT3, kT4, Lo(data + 5)), J(0x80001200), kNop};
    for (size_t i = 0; i < words.size(); ++i) Memory::PokeWord(kProgram + 4 * i, words[i]);
    Memory::PokeWord(kProgram + 0x100, Jr(kRa));
    Memory::PokeWord(kProgram + 0x104, Addiu(kT2, kT2, 3));
    cpu.PC = kProgram;
    CpuTest::RunLoopUntilReport();
    Watchpoints::Clear();
    TestSupport::SetUi(nullptr);
    return std::pair{Now(), Memory::PeekDouble(data)};
  };
  const auto plain = run(false);
  const auto checked = run(true);
  EXPECT_EQ(plain.first, checked.first);
  EXPECT_EQ(plain.second, checked.second);
  EXPECT_EQ(plain.first.pc, 0x80001200u);
}

INSTANTIATE_TEST_SUITE_P(Variants, LoopTest, testing::Values(Variant::Plain, Variant::Checked),
                         [](const testing::TestParamInfo<Variant>& info) {
                           return info.param == Variant::Plain ? "Plain" : "Checked";
                         });

}  // namespace
