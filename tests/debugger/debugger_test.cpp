// The debugger's commands on a running machine, without its windows: the
// breakpoints (also in delay slots, and set before the code is there), the
// register breakpoint, data watchpoints on CPU accesses and DMA, and the
// RSP's breakpoints and single steps. The test's thread plays the window
// thread: it reaches the machine only while it is parked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/breakpoints.h"
#include "core/flags.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "core/symbols.h"
#include "core/watchpoints.h"
#include "cpu/cpu_state.h"
#include "debugger/control.h"
#include "debugger/listing.h"
#include "machine/lifecycle.h"
#include "rsp/rsp.h"
#include "rsp/rsp_processor.h"
#include "rsp/sp_dp.h"
#include "tests/support/test_support.h"

namespace {

// Addresses in tests/roms/debug_target.S.
constexpr uint32_t kResults = 0x80100000;
constexpr uint32_t kFinished = 0x600DD0E5;
constexpr uint32_t kStart = 0x80000400;
constexpr uint32_t kThirdLi = 0x80000408;   // li t0, 3
constexpr uint32_t kBranch = 0x80000410;    // beq zero, zero, 1f
constexpr uint32_t kSlot = 0x80000414;      // addiu t1, zero, 7
constexpr uint32_t kTarget = 0x8000041C;
constexpr uint32_t kRspSlot = 0x0400100C;   // the RSP's delay slot
constexpr uint32_t kRspTarget = 0x04001014;
constexpr uint32_t kDmaTarget = 0x00200000;
constexpr uint32_t kT0 = 8;

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.Clear();
    TestSupport::SetUi(&ui);
    Forget();
    ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("debug_target")));
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    Forget();
    TestSupport::SetUi(nullptr);
  }
  static void Forget() {
    Breakpoints::Clear();
    Watchpoints::Clear();
    Cpu::DebugChecks::ClearRegisterBreakpoint();
    debug.holdRspTasks.store(true);
    shell.debuggerOpen.store(false);
  }

  // The debugger's Go, then waits until something pauses the machine, at
  // most `counts` counts of its time on.
  void GoAndWait(uint64_t counts = 3000000) {
    Machine::RunWhileParked(
        [counts] { Events::ScheduleEvent(Events::count + counts, Events::Event::StopRun); });
    Debugger::Go();
    Machine::WaitUntilPaused();
    Machine::RunWhileParked([] { Events::CancelEvent(Events::Event::StopRun); });
  }

  uint32_t Pc() { return Debugger::ProgramCounter(); }
  uint32_t Word(uint32_t address) {
    uint32_t value = 0;
    Machine::RunWhileParked([&] { value = Memory::PeekWord(address); });
    return value;
  }
  uint32_t Gpr(int i) {
    uint32_t value = 0;
    Machine::RunWhileParked([&] { value = cpu.GPR[i]; });
    return value;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& m : ui.Messages()) texts.push_back(m.text);
    return texts;
  }
  // Runs on to the program's end, which it must reach without a message.
  void ExpectRunsToTheEnd() {
    ui.Clear();
    GoAndWait();
    EXPECT_EQ(Word(kResults), kFinished) << "the program got to its end";
    EXPECT_TRUE(Texts().empty()) << Texts().front();
  }

  HeadlessUserInterface ui{false};
};

TEST_F(DebuggerTest, ABreakpointSetBeforeTheBootCopyStopsWhereItsCodeArrives) {
  // The boot code has not copied the program yet: the marker is overwritten
  // by the copy and put back over the new word.
  Debugger::ToggleBreakpoint(kBranch);
  GoAndWait();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Encountered breakpoint at 80000410"});
  EXPECT_EQ(Pc(), kBranch);
  EXPECT_EQ(Word(kBranch), Breakpoints::kMarker);
  EXPECT_EQ(Breakpoints::Find(kBranch)->savedWord, 0x10000002u) << "the program's branch is kept";
  Machine::RunWhileParked([] { EXPECT_EQ(Debugger::ListingLine(kBranch).substr(0, 13), "*80000410:\tBE"); });

  ExpectRunsToTheEnd();
  EXPECT_EQ(Word(kResults + 4), 8u) << "the branch, its slot and its target ran";
}

TEST_F(DebuggerTest, ABreakpointInADelaySlotStopsThereAndGoingOnRunsTheSlotOnce) {
  Debugger::ToggleBreakpoint(kSlot);
  GoAndWait();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Encountered breakpoint at 80000414"});
  EXPECT_EQ(Pc(), kBranch) << "the report leaves PC on the branch";
  EXPECT_NE(Gpr(9), 7u) << "the slot has not run";

  ExpectRunsToTheEnd();
  EXPECT_EQ(Word(kResults + 4), 8u) << "the slot ran before the target, the skipped word never";
  EXPECT_EQ(Word(kSlot), Breakpoints::kMarker) << "the breakpoint stays set";
}

TEST_F(DebuggerTest, SteppingRunsTheKeptInstructionsAndTogglingTwiceRestoresMemory) {
  Debugger::SetRegisterBreakpoint(kT0, 1);  // stops after kStart
  GoAndWait();
  ASSERT_EQ(Pc(), kStart + 4);
  const uint32_t before = Word(kBranch);
  Debugger::ToggleBreakpoint(kBranch);
  EXPECT_EQ(Word(kBranch), Breakpoints::kMarker);
  Debugger::ToggleBreakpoint(kBranch);
  EXPECT_EQ(Word(kBranch), before) << "toggling twice leaves memory as it was";

  Debugger::ClearRegisterBreakpoint();
  Debugger::ToggleBreakpoint(kBranch);
  Debugger::ToggleBreakpoint(kSlot);
  // Step by step from 0x80000404: three li, the branch, its slot (over both
  // markers), then the target.
  const uint32_t expected[] = {kThirdLi, kThirdLi + 4, kBranch, kSlot, kTarget};
  for (uint32_t pc : expected) {
    Debugger::Step();
    EXPECT_EQ(Pc(), pc);
  }
  EXPECT_EQ(Gpr(9), 7u) << "the slot's kept instruction ran, not its marker";
  EXPECT_EQ(Texts().size(), 1u) << "stepping over markers reports nothing";
  EXPECT_EQ(Word(kBranch), Breakpoints::kMarker);
  EXPECT_EQ(Word(kSlot), Breakpoints::kMarker);
}

TEST_F(DebuggerTest, SkipPassesAnInstructionAndASlotGoesOnToItsTarget) {
  Debugger::SetRegisterBreakpoint(kT0, 4);
  GoAndWait();
  ASSERT_EQ(Pc(), kBranch);
  Debugger::ClearRegisterBreakpoint();
  Debugger::Step();  // the branch: PC on its slot
  ASSERT_EQ(Pc(), kSlot);
  Debugger::Skip();
  EXPECT_EQ(Pc(), kTarget) << "skipping a delay slot goes on to the branch's target";
  EXPECT_NE(Gpr(9), 7u) << "the slot did not run";
  Debugger::Skip();
  EXPECT_EQ(Pc(), kTarget + 4);
}

TEST_F(DebuggerTest, ARegisterBreakpointStopsRightAfterTheInstructionThatGivesTheValue) {
  Debugger::SetRegisterBreakpoint(kT0, 3);
  GoAndWait();
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Breakpoint on RegValue: T0 = 00000003 after the instruction at 80000408"});
  EXPECT_EQ(Pc(), kThirdLi + 4);
  EXPECT_EQ(Gpr(kT0), 3u);
  // It stays set, but the register never takes the value again.
  ExpectRunsToTheEnd();
}

struct WatchCase {
  const char* what;
  uint32_t first, last;
  uint8_t access;
  const char* message;  // the start of the report
};

TEST_F(DebuggerTest, WatchpointsStopOnCpuAccessesThroughAnyMirrorAndOnDma) {
  const WatchCase cases[] = {
      {"a store through KSEG0 watched at its KSEG1 mirror", 0xA0100004, 0xA0100007,
       Watchpoints::kWrite, "Watchpoint: CPU write of 4 bytes at 80100004, PC = 80000424"},
      {"a cartridge DMA into RDRAM", kDmaTarget + 0x10, kDmaTarget + 0x13, Watchpoints::kWrite,
       "Watchpoint: PI DMA write of 256 bytes at 00200000, PC = 800004"},
      {"the SP DMA of the microcode out of RDRAM", 0x800004D8, 0x800004DB, Watchpoints::kRead,
       "Watchpoint: SP DMA read of 32 bytes at 000004D8, PC = 80000478"},
      {"the SP DMA into IMEM", 0x04001000, 0x04001FFF, Watchpoints::kWrite,
       "Watchpoint: SP DMA write of 32 bytes at 04001000, PC = 80000478"},
      {"the CPU's read of DMEM", 0xA4000000, 0xA4000003, Watchpoints::kRead,
       "Watchpoint: CPU read of 4 bytes at A4000000, PC = 800004B0"},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("debug_target")));
    Watchpoints::Clear();
    ASSERT_TRUE(Debugger::AddWatchpoint(c.first, c.last, c.access));
    GoAndWait();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, std::string(c.message).size()), c.message) << texts[0];
    EXPECT_NE(Word(kResults), kFinished) << "the machine stopped on the way";
    Debugger::RemoveWatchpoint(0);
    ExpectRunsToTheEnd();
  }
  EXPECT_FALSE(Debugger::AddWatchpoint(8, 4, Watchpoints::kRead)) << "first above last";
  EXPECT_FALSE(Debugger::AddWatchpoint(4, 8, 0)) << "neither read nor write";
}

TEST_F(DebuggerTest, AnRspBreakpointInItsDelaySlotStopsTheRspThereAndRspStepsGoOn) {
  // Set before the SP DMA loads the microcode: the DMA brings the marker
  // back over the new word.
  Debugger::ToggleBreakpoint(kRspSlot);
  GoAndWait();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Encountered breakpoint at 0400100C"});
  Debugger::RspStatus rsp = Debugger::ReadRspStatus();
  EXPECT_TRUE(rsp.hasTask);
  EXPECT_FALSE(rsp.running) << "the RSP stopped, not halted";
  EXPECT_EQ(rsp.next, kRspSlot);
  EXPECT_EQ(Word(kRspSlot), Breakpoints::kMarker);
  EXPECT_EQ(Breakpoints::Find(kRspSlot)->savedWord, 0x24030007u);

  // The slot's kept instruction, then the branch's target.
  ui.Clear();
  ASSERT_TRUE(Debugger::RspStep());
  rsp = Debugger::ReadRspStatus();
  EXPECT_EQ(rsp.next, kRspTarget);
  EXPECT_FALSE(rsp.running) << "a stopped task stays stopped after a step";
  Machine::RunWhileParked([] { EXPECT_EQ(Rsp::Processor()->gpr[3], 7u); });
  EXPECT_TRUE(Texts().empty());

  Debugger::RspGo();
  ExpectRunsToTheEnd();
  EXPECT_EQ(Word(kResults + 8), 7u) << "the RSP's slot ran and its target stored it";
}

TEST_F(DebuggerTest, HeldRspTasksWaitForTheDebuggerAndGoOnWhenLetGo) {
  shell.debuggerOpen.store(true);
  // Run to just after the task's start, which holds it at its first word.
  Debugger::SetRegisterBreakpoint(9, 5);  // li t1, 5: the status bits
  GoAndWait();
  Debugger::ClearRegisterBreakpoint();
  Debugger::Step();  // the store that starts the task
  Debugger::RspStatus rsp = Debugger::ReadRspStatus();
  ASSERT_TRUE(rsp.hasTask);
  EXPECT_FALSE(rsp.running);
  EXPECT_EQ(rsp.next, 0x04001000u);
  for (uint32_t next : {0x04001004u, 0x04001008u, 0x0400100Cu, kRspTarget}) {
    ASSERT_TRUE(Debugger::RspStep());
    EXPECT_EQ(Debugger::ReadRspStatus().next, next);
  }
  Debugger::RspGo();
  ExpectRunsToTheEnd();
  EXPECT_EQ(Word(kResults + 8), 7u);
  EXPECT_FALSE(Debugger::RspStep()) << "no task after BREAK";
}

TEST(Listing, LineFormatsForBreakpointsSymbolsAndUnreadableWords) {
  TestSupport::FreshMemory();
  Breakpoints::Clear();
  Symbols::ClearSymbols();
  const auto symbol = [](uint32_t address, const char* name) {
    Symbols::Symbol* s = Symbols::AddSymbol();
    s->address = address;
    s->name = name;
  };
  Memory::PokeWord(0x80001000, 0x24080001);
  Memory::PokeWord(0x80001008, 0x24080002);
  symbol(0x80001004, "main");
  symbol(0x06000004, "gone");
  ASSERT_TRUE(Breakpoints::Insert(0x80001008));
  Breakpoints::Add(0x06000004);  // nothing answers there
  const struct {
    uint32_t address;
    const char* line;
  } cases[] = {
      {0x80001000, "80001000:\tADDIU\tT0, R0, 0x0001"},
      {0x80001004, "main:\tNOP"},
      {0x80001008, "*80001008:\tADDIU\tT0, R0, 0x0002"},
      {0x06000000, "06000000:\t***"},
      {0x06000004, "*gone:\t***"},
  };
  for (const auto& c : cases) EXPECT_EQ(Debugger::ListingLine(c.address), c.line);
  EXPECT_EQ(Debugger::RspListingLine(0x04001000), "04001000:\tNOP");
  EXPECT_EQ(Debugger::MemoryLine(0x80001000),
            "80001000:  24 08 00 01 00 00 00 00  7F 7F 7F 7F 00 00 00 00  $       \x7F\x7F\x7F\x7F    ")
      << "the memory window shows memory as it is: a breakpoint's marker";

  // The listing around PC, and IMEM's wrapping.
  const Debugger::Listing cpu = Debugger::CpuListing(0, 0x80000400);
  EXPECT_EQ(cpu.top, 0x800003C8u);
  EXPECT_EQ(cpu.pcLine, 14);
  EXPECT_EQ(cpu.addresses.back(), 0x80000438u);
  const Debugger::Listing rsp = Debugger::RspListing(0, 0x04001004);
  EXPECT_EQ(rsp.top, 0x04001FCCu);
  EXPECT_EQ(rsp.pcLine, 14);
  EXPECT_EQ(rsp.addresses[13], 0x04001000u) << "wrapped round to the start of IMEM";
  Breakpoints::Clear();
  Symbols::ClearSymbols();
}

TEST(Breakpoints, DmaAndStoresKeepMarkersAndMovedMarkersReadAsTheirInstructions) {
  TestSupport::FreshMemory();
  Breakpoints::Clear();
  Memory::PokeWord(0x80001000, 0x11111111);
  ASSERT_TRUE(Breakpoints::Insert(0x80001000));
  EXPECT_FALSE(Breakpoints::Insert(0x80001000)) << "one per address";
  EXPECT_FALSE(Breakpoints::Insert(0x06000000)) << "no memory there";

  // A copy of the marker's word elsewhere gets the instruction, not the marker.
  Memory::CopyBlock(0x80002000, 0x80001000, 8);
  Breakpoints::Transferred(0x80002000, 0x80001000, 8);
  EXPECT_EQ(Memory::PeekWord(0x80002000), 0x11111111u);
  // A transfer over the marker: the new word is kept, the marker stays.
  Memory::PokeWord(0x80003000, 0xAABBCCDD);
  Memory::PokeWord(0x80003004, 0x12345678);
  Memory::CopyBlock(0x80000FFC, 0x80003000, 8);
  Breakpoints::Transferred(0x80000FFC, 0x80003000, 8);
  EXPECT_EQ(Memory::PeekWord(0x80001000), Breakpoints::kMarker);
  EXPECT_EQ(Breakpoints::Find(0x80001000)->savedWord, 0x12345678u);
  // A byte stored through the other mirror joins the kept word.
  Memory::PokeByte(0xA0001003, 0x42);
  Breakpoints::Written(0x00001003, 1);
  EXPECT_EQ(Breakpoints::Find(0x80001000)->savedWord, 0x12345642u);
  EXPECT_EQ(Memory::PeekWord(0x80001000), Breakpoints::kMarker);

  // Erasing gives the kept word back, unless the program replaced the marker.
  Breakpoints::Erase(0x80001000);
  EXPECT_EQ(Memory::PeekWord(0x80001000), 0x12345642u);
  ASSERT_TRUE(Breakpoints::Insert(0x80001000));
  Memory::PokeWord(0x80001000, 0x22222222);
  Breakpoints::Erase(0x80001000);
  EXPECT_EQ(Memory::PeekWord(0x80001000), 0x22222222u);
  EXPECT_FALSE(Breakpoints::Any());
}

}  // namespace
