#include "core/lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/memory.h"
#include "core/rom_image.h"
#include "core/shell_flags.h"
#include "cpu/cpu_state.h"
#include "hw/register_store.h"
#include "platform/user_interface.h"
#include "tests/support/test_support.h"

namespace {

using TestSupport::LoadParked;
using TestSupport::TestRom;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.Clear();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    SetUserInterface(nullptr);
  }
  HeadlessUserInterface ui{false};
};

TEST_F(LifecycleTest, ResetLeavesTheBootState) {
  ASSERT_TRUE(LoadParked(TestRom("boot")));
  const std::vector<uint8_t> image = TestSupport::ReadFile(TestRom("boot"));
  for (uint32_t i = 0; i < 4096; ++i) {
    const uint8_t expected = i < image.size() ? image[i] : 0;
    ASSERT_EQ(Memory::PeekByte(0x04000000 + i), expected) << "DMEM byte " << i;
  }
  EXPECT_EQ(cpu.PC, 0xA4000040u);
  EXPECT_EQ(cpu.GPR[29], 0x00400000u);
  EXPECT_EQ(cpu.GPR[20], 1u);
  EXPECT_EQ(cpu.GPR[22], 0x3Fu);
  EXPECT_EQ(Memory::PeekWord(0x80000300), 1u);
  EXPECT_EQ(cpu.COP0[Cop0Reg::Status], 0x70400004u);
  EXPECT_EQ(cpu.COP0[Cop0Reg::Random], 47u);
  EXPECT_EQ(cpu.COP0[Cop0Reg::PRevID], 0x00000B00u);
  EXPECT_EQ(cpu.COP0[Cop0Reg::Config], 0x00066463u);
  EXPECT_EQ(cpu.Count, 0u);
  EXPECT_EQ(cpu.FCR[0], 0x00000511u);
  EXPECT_EQ(regs.MI_VERSION_REG, 0x01010101u);
  EXPECT_EQ(regs.SP_STATUS_REG, 3u);
  EXPECT_EQ(cpu.delayState, 0);
}

TEST_F(LifecycleTest, OurBootCodeRunsTheProgram) {
  ASSERT_TRUE(LoadParked(TestRom("boot")));
  ASSERT_TRUE(TestSupport::RunUntil([] { return Memory::PeekWord(0x80100000) == 0x600DB007; }));
  EXPECT_EQ(Memory::PeekWord(0x80100004), Memory::PeekWord(0x80000400));
  EXPECT_EQ(Memory::PeekWord(0x80100008), 0x803FFFF0u);
}

// In counter.S every loop iteration is three instructions, so at any
// instruction boundary Count - 3 * T0 plus the position in the loop is a
// constant. Pauses, resumes and steps must keep it.
int64_t Invariant(uint32_t loop) {
  const int64_t offset = cpu.PC == loop ? 0 : cpu.PC == loop + 4 ? 2 : 1;
  return static_cast<int64_t>(cpu.Count) - 3 * int64_t{cpu.GPR[8]} + offset;
}

TEST_F(LifecycleTest, PauseResumeAndStepLoseNoInstruction) {
  ASSERT_TRUE(LoadParked(TestRom("counter")));
  // The loop's address: the program starts with one MOVE, then the loop.
  const uint32_t loop = 0x80000404;
  // Run until the program is in its loop (past the boot code).
  for (int i = 0; i < 1000 && (cpu.GPR[8] == 0 || cpu.PC < loop || cpu.PC > loop + 8); ++i) {
    Machine::Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Machine::PauseAndWait();
  }
  ASSERT_NE(cpu.GPR[8], 0u) << "the program never reached its loop";
  const int64_t invariant = Invariant(loop);

  for (int i = 0; i < 50; ++i) {
    // "Pause" twice: back to running from exactly where it stopped.
    Machine::Resume();
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 5)));
    Machine::PauseAndWait();
    ASSERT_EQ(Invariant(loop), invariant) << "after resume " << i;

    // A single step runs exactly one instruction.
    const uint64_t count = cpu.Count;
    Machine::Step();
    ASSERT_EQ(cpu.Count, count + 1);
    ASSERT_EQ(Invariant(loop), invariant) << "after step " << i;
  }
  EXPECT_FALSE(shell.emulationRunning.load());
}

TEST_F(LifecycleTest, HostFaultEndsOnlyTheEmulationThreadAndResetRunsAgain) {
  ASSERT_TRUE(LoadParked(TestRom("store_fault")));
  ASSERT_TRUE(TestSupport::RunUntil([] { return Machine::Terminated(); }));
  EXPECT_EQ(Memory::PeekWord(0x80100000), 1000u);
  EXPECT_EQ(Memory::PeekWord(0x80100004), 0u);
  auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Fatal Non-recoverable Error");
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "Attempt to access unmapped memory! Address = 00800000, PC = %08X\n\n"
                "Emulation has been terminated.",
                cpu.PC);
  EXPECT_EQ(messages[0].text, expected);

  // A reset brings a new thread that runs the program again from the start.
  Memory::PokeWord(0x80100000, 0);
  Machine::ResetMachine();
  EXPECT_FALSE(Machine::Terminated());
  ASSERT_TRUE(TestSupport::RunUntil([] { return Machine::Terminated(); }));
  EXPECT_EQ(Memory::PeekWord(0x80100000), 1000u);
  EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST_F(LifecycleTest, ParkedMachineAllowsOtherThreadsToActOnIt) {
  ASSERT_TRUE(LoadParked(TestRom("counter")));
  Machine::Resume();
  // Another thread's actions see the machine holding still and leave it
  // running afterwards.
  for (int i = 0; i < 200; ++i) {
    uint32_t before = 0, after = 0;
    std::thread other([&] {
      Machine::RunWhileParked([&] {
        before = cpu.GPR[8];
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        after = cpu.GPR[8];
      });
    });
    other.join();
    ASSERT_EQ(before, after);
    ASSERT_TRUE(shell.emulationRunning.load());
  }
}

}  // namespace
