// Our assembled programs: the CPU loads microcode with an SP DMA, starts the
// RSP through SP_STATUS_REG and reads what it left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "core/memory.h"
#include "platform/user_interface.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"
#include "tests/support/test_support.h"

namespace {

// RDRAM address where the programs write their results; every offset checked below is taken from
// here.
constexpr uint32_t kResults = 0x00100000;
// Written by a program after its last result, so seeing it means every result word is already in
// place.
constexpr uint32_t kMarker = 0x600DD0E5;

class RspProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::SetUi(&ui);
    // RDP commands in the programs would otherwise leave dump files behind; TearDown turns dumping
    // back on.
    Rdp::dumpEnabled.store(false);
  }
  void TearDown() override {
    // Stopped first, so that no emulation work is still running when dumping is turned back on and
    // the UI is unset.
    Machine::StopEmulationThread();
    Rdp::dumpEnabled.store(true);
    TestSupport::SetUi(nullptr);
  }
  // Runs the program until it leaves its marker at `markerOffset`.
  bool RunProgram(const char* name, uint32_t markerOffset) {
    // False when the test ROM cannot be loaded; otherwise RunUntil's result, which the tests read
    // as whether the marker appeared.
    if (!TestSupport::LoadParked(TestSupport::TestRom(name))) return false;
    return TestSupport::RunUntil(
        [markerOffset] { return Memory::PeekWord(kResults + markerOffset) == kMarker; });
  }
  static uint32_t Result(uint32_t offset) { return Memory::PeekWord(kResults + offset); }

  HeadlessUserInterface ui{false};
};

TEST_F(RspProgramTest, MicrocodeCopiedByDmaRunsScalarVectorAndRdpCases) {
  // 0x118 is the word just past the last checked result at 0x114.
  ASSERT_TRUE(RunProgram("rsp_program", 0x118));
  // The streamed text is evaluated only when the expectation fails, that is, when at least one
  // message exists, so indexing element 0 there is in range.
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
  // Only the listed offsets are checked: some words in between, such as 0x3C and 0x4C, have no
  // entry, and the entries need not be in address order.
  struct Expected {
    uint32_t offset, value;
    const char* what;
  } const expected[] = {
      {0x00, 6, "the delay slot runs before the branch target"},
      {0x04, 0, "a not-taken REGIMM 19 skips its delay slot"},
      {0x08, 9, "and goes on after it"},
      {0x0C, 0x04001108, "JAL at IMEM 0x100 links past its delay slot"},
      {0x10, 0x108, "JR's delay slot"},
      {0x14, 0x80C1D2E3, "LW at base 0xFFFFFFFC reads DMEM 0xFFC"},
      {0x18, 0xFFFFFF80, "LB sign-extends"},
      {0x1C, 0x80, "LBU does not"},
      {0x20, 0, "$zero stays 0"},
      {0x24, 1, "MFC0 of the semaphore the CPU took"},
      {0x28, 1, "the fetch wrapped from IMEM 0xFFC to 0x000"},
      {0x2C, 0x3400, "MFC2 with el 15"},
      {0x30, 0x20008000, "VMULF"},
      {0x34, 0x00010001, "VMULF"},
      {0x38, 0xFFFE0000, "VMULF"},
      {0x40, 0x7FFF0000, "VADD clamps upward only"},
      {0x44, 0x7FFF7FFF, "VADD"},
      {0x48, 0xFFFF0001, "VADD"},
      {0x58, 0x00010001, "VNAND gives 1 or 0"},
      {0x50, 0x00000000, "VNAND"},
      {0x64, 0x7FFE8000, "VSUB takes VSUBC's borrows"},
      {0x68, 0x01FEFFFE, "VSUB"},
      {0x70, 0x00008000, "VRCPL of 0x10000"},
      {0x74, 0x0000C1ED, "VRCPL of 1"},
      {0x78, 0x7FFF0000, "VRCPH hands out divOut"},
      {0x80, 0x10111213, "LQV at 0xFF8"},
      {0x84, 0x80C1D2E3, "LQV"},
      {0x88, 0xAAAA0000, "LQV wraps to DMEM 0x000"},
      {0x8C, 0xBBBB0004, "LQV"},
      {0x90, 0x11112222, "LDV with el 4 loads nothing"},
      {0x9C, 0x77770F0F, "LDV with el 4 loads nothing"},
      {0xA0, 0x5678ABCD, "an SP DMA from MTC0 is done at once"},
      {0xB0, 0x38, "VSUBC's borrow mask"},
      {0xB4, 0, "VSUB clears it"},
      {0x100, 0x43, "BREAK: halt and broke, interrupt on break kept"},
      {0x108, 0x21, "the SP line from BREAK and the DP line from Sync Full"},
      {0x10C, 0xF00FF00F, "the RDP's fill rectangle"},
      {0x110, 0xF00FF00F, "the RDP's fill rectangle"},
      {0x114, 0, "four pixels are two words"},
  };
  for (const Expected& e : expected) {
    // The offset is printed in hex so that it matches the offsets in the table.
    EXPECT_EQ(Result(e.offset), e.value) << std::hex << e.offset << ": " << e.what;
  }
}

// Many rounds of a halt that meets a BREAK or a Sync Full on the RSP
// thread, each of which needs the emulation thread parked. A deadlock shows
// as the program never finishing.
TEST_F(RspProgramTest, HaltsMeetingBreakAndSyncFullNeitherDeadlockNorLoseTheStatus) {
  // Word 0 counts the rounds completed, so a run that never finishes reports how far it got.
  ASSERT_TRUE(RunProgram("rsp_races", 8)) << "rounds done: " << Result(0);
  // The program is expected to run exactly 160 rounds before it writes the marker at offset 8.
  EXPECT_EQ(Result(0), 160u);
  EXPECT_EQ(Result(4), 0u) << "rounds whose status lacked halt or broke";
  // After the last round the RSP must be left stopped rather than still running.
  EXPECT_FALSE(Rsp::Running());
  EXPECT_TRUE(ui.Messages().empty());
}

}  // namespace
