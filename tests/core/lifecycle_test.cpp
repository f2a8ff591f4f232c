#include "machine/lifecycle.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "core/flags.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "machine/rom_image.h"
#include "platform/user_interface.h"
#include "rsp/sp_dp.h"
#include "tests/support/test_support.h"

namespace {

using TestSupport::LoadParked;
using TestSupport::TestRom;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.Clear();
    TestSupport::SetUi(&ui);
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    TestSupport::SetUi(nullptr);
  }
  HeadlessUserInterface ui{false};
};

// A reset brings the machine back to the boot state of the image, however
// far the program had changed it: memory is zero again except what the boot
// puts there, and every register backing is cleared.
TEST_F(LifecycleTest, ResetBringsBackTheBootStateWhateverTheProgramDid) {
  ASSERT_TRUE(LoadParked(TestRom("boot")));
  const std::vector<uint8_t> image = TestSupport::ReadFile(TestRom("boot"));
  ASSERT_TRUE(TestSupport::RunUntil([] { return Memory::PeekWord(0x80100000) == 0x600DB007; }));
  // Leave marks everywhere a reset must clear.
  Machine::RunWhileParked([] {
    Memory::PokeWord(0x80200000, 0xDEADBEEF);     // RDRAM
    Memory::PokeWord(0xA4000F00, 0xDEADBEEF);     // DMEM, past the boot copy
    Memory::PokeWord(0xA4001000, 0xDEADBEEF);     // IMEM
    Memory::PokeWord(0xA4400004, 0xDEADBEEF);     // VI_ORIGIN_REG's backing
    Memory::PokeWord(0xBFC007C0, 0xDEADBEEF);     // PIF RAM
    cpu.GPR[8] = 0xDEADBEEF;
    cpu.COP0[Cop0Reg::Status] = 0;
    MI::state.MI_INTR_MASK_REG = 0x3F;
  });

  Machine::ResetMachine();
  Machine::WaitUntilStopped();
  Machine::RunWhileParked([&] {
    for (const uint32_t address : {0x80100000u, 0x80200000u, 0xA4000F00u, 0xA4001000u,
                                   0xA4400004u, 0xBFC007C0u}) {
      EXPECT_EQ(Memory::PeekWord(address), 0u) << std::hex << address;
    }
    for (uint32_t i = 0; i < 4096; ++i) {
      const uint8_t expected = i < image.size() ? image[i] : 0;
      ASSERT_EQ(Memory::PeekByte(0x04000000 + i), expected) << "DMEM byte " << i;
    }
    EXPECT_EQ(Memory::PeekWord(0x80000300), 1u);
    EXPECT_EQ(cpu.PC, 0xA4000040u);
    EXPECT_EQ(cpu.GPR[8], 0u);
    EXPECT_EQ(cpu.GPR[29], 0x00400000u);
    EXPECT_EQ(cpu.COP0[Cop0Reg::Status], 0x70400004u);
    EXPECT_EQ(Events::count, 0u);
    EXPECT_EQ(MI::state.MI_INTR_MASK_REG, 0u);
    EXPECT_EQ(MI::state.MI_VERSION_REG, 0x01010101u);
    EXPECT_EQ(SP::state.SP_STATUS_REG, 3u);
  });
  // And it runs the program again from the start.
  ASSERT_TRUE(TestSupport::RunUntil([] { return Memory::PeekWord(0x80100000) == 0x600DB007; }));
  EXPECT_EQ(Memory::PeekWord(0x80100004), Memory::PeekWord(0x80000400));
  EXPECT_EQ(Memory::PeekWord(0x80100008), 0x803FFFF0u);
}

// In counter.S every loop iteration is three instructions, so at any
// instruction boundary Count - 3 * T0 plus the position in the loop is a
// constant. Pauses, resumes and steps must keep it.
int64_t Invariant(uint32_t loop) {
  const int64_t offset = cpu.PC == loop ? 0 : cpu.PC == loop + 4 ? 2 : 1;
  return static_cast<int64_t>(Events::count) - 3 * int64_t{cpu.GPR[8]} + offset;
}

TEST_F(LifecycleTest, PauseResumeAndStepLoseNoInstruction) {
  ASSERT_TRUE(LoadParked(TestRom("counter")));
  // The loop's address: the program starts with one MOVE, then the loop.
  const uint32_t loop = 0x80000404;
  ASSERT_TRUE(Machine::RunUntil(
      [loop] {
        bool inLoop = false;
        Machine::RunWhileParked([&] { inLoop = cpu.GPR[8] != 0 && cpu.PC >= loop && cpu.PC <= loop + 8; });
        return inLoop;
      },
      1000000, 100));
  int64_t invariant = 0;
  Machine::RunWhileParked([&] { invariant = Invariant(loop); });

  for (int i = 0; i < 50; ++i) {
    // "Pause" twice: back to running from exactly where it stopped, however
    // long it ran.
    Machine::RunUntilCount(Machine::Count() + 1 + 37 * i);
    Machine::RunWhileParked([&] { ASSERT_EQ(Invariant(loop), invariant) << "after run " << i; });

    // A single step runs exactly one instruction.
    const uint64_t count = Machine::Count();
    Machine::Step();
    Machine::RunWhileParked([&] {
      ASSERT_EQ(Events::count, count + 1);
      ASSERT_EQ(Invariant(loop), invariant) << "after step " << i;
    });
  }
  EXPECT_FALSE(Machine::gate.Running());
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
  EXPECT_EQ(Memory::PeekWord(cpu.PC), 0xAD480000u) << "PC is the store's, SW T0, 0(T2)";

  // A reset brings a new thread that runs the program again from the start
  // (the reset clears the result it left).
  Machine::ResetMachine();
  EXPECT_FALSE(Machine::Terminated());
  EXPECT_EQ(Memory::PeekWord(0x80100000), 0u);
  ASSERT_TRUE(TestSupport::RunUntil([] { return Machine::Terminated(); }));
  EXPECT_EQ(Memory::PeekWord(0x80100000), 1000u);
  EXPECT_EQ(ui.Messages().size(), 2u);
}

// The loop looks at its run gate only when its threshold sends it there;
// whoever sets a bit in the gate lowers the threshold. So a pause, posted
// work and a park request reach a program that runs with nothing queued
// (the threshold is never), from another thread, every time. Were one of
// them lost, the wait for it would never end.
TEST_F(LifecycleTest, PausesPostsAndParkRequestsReachAMachineWithNothingQueued) {
  ASSERT_TRUE(LoadParked(TestRom("counter")));
  Machine::RunWhileParked([] {
    Events::ClearEvents();
    // A loop of its own, never idle: ADDIU T0, T0, 1; BEQ R0, R0, -2; NOP.
    Memory::PokeWord(0x80002000, 0x25080001);
    Memory::PokeWord(0x80002004, 0x1000FFFE);
    Memory::PokeWord(0x80002008, 0x00000000);
    cpu.PC = 0x80002000;
  });
  for (int i = 0; i < 100; ++i) {
    Machine::RunWhileParked([] { ASSERT_EQ(Events::nextEventTime, Events::kNever); });
    Machine::Resume();
    switch (i % 3) {
      case 0: {
        std::thread other([] { Machine::Pause(); });
        other.join();
        break;
      }
      case 1: {
        // Posted work pauses the machine from its own thread.
        std::thread other([] { Machine::Post([] { Machine::Pause(); }); });
        other.join();
        break;
      }
      default: {
        std::thread other([] { Machine::RunWhileParked([] { Machine::Pause(); }); });
        other.join();
        break;
      }
    }
    Machine::WaitUntilPaused();
  }
  Machine::RunWhileParked([] {
    EXPECT_GT(cpu.GPR[8], 0u) << "the program ran";
    EXPECT_GE(cpu.PC, 0x80002000u);
    EXPECT_LE(cpu.PC, 0x80002008u);
  });
}

// Another thread holding the machine still reads it as it is, and leaves it
// running afterwards; a pause asked for meanwhile stands.
TEST_F(LifecycleTest, ParkRequestsHoldTheMachineAndNeverUndoAPause) {
  ASSERT_TRUE(LoadParked(TestRom("counter")));
  Machine::Resume();
  for (int i = 0; i < 200; ++i) {
    uint32_t before = 0, after = 0;
    std::thread other([&] {
      Machine::RunWhileParked([&] {
        before = cpu.GPR[8];
        after = cpu.GPR[8];
      });
    });
    other.join();
    ASSERT_EQ(before, after);
    ASSERT_TRUE(Machine::gate.Running());
  }
  std::thread other([] {
    Machine::RunWhileParked([] { Machine::Pause(); });
  });
  other.join();
  Machine::WaitUntilStopped();
  uint64_t count = 0;
  Machine::RunWhileParked([&] { count = Events::count; });
  EXPECT_FALSE(Machine::gate.Running());
  Machine::RunWhileParked([&] { EXPECT_EQ(Events::count, count) << "the pause stands"; });
}

// Work posted to the machine runs at its next instruction boundary while it
// runs, in order, and waits while it is paused.
TEST_F(LifecycleTest, PostedWorkRunsOnTheEmulationThreadBetweenInstructions) {
  ASSERT_TRUE(LoadParked(TestRom("counter")));
  std::vector<uint64_t> counts;
  std::vector<bool> onEmulationThread;
  for (int i = 0; i < 3; ++i) {
    Machine::Post([&] {
      counts.push_back(Events::count);
      onEmulationThread.push_back(Machine::OnEmulationThread());
    });
  }
  Machine::RunWhileParked([&] { EXPECT_TRUE(counts.empty()) << "a paused machine holds its posts"; });
  Machine::Step();
  Machine::RunWhileParked([&] {
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts, (std::vector<uint64_t>{0, 0, 0})) << "all before the stepped instruction";
    EXPECT_EQ(onEmulationThread, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Events::count, 1u);
  });
}

// A report in a branch's delay slot leaves PC on the branch: going on runs
// the branch and then the reported instruction, as after an exception in a
// delay slot, instead of skipping to the branch target.
TEST_F(LifecycleTest, GoingOnAfterAReportInADelaySlotRunsTheReportedInstruction) {
  ASSERT_TRUE(LoadParked(TestRom("cpu_slot_report")));
  const uint32_t slot = 0xB0001104;  // the program's delay slot, in the cartridge
  ASSERT_EQ(Memory::PeekWord(slot), 0x240A0007u) << "addiu $t2, $zero, 7 moved";
  Memory::PokeWord(slot, 0x7C000000);  // reserved: reported
  ASSERT_TRUE(Machine::RunUntil([this] { return !ui.Messages().empty(); }, 1000000));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Unknown Opcode (80000404): 7C 00 00 00");
  Machine::RunWhileParked([] {
    EXPECT_EQ(cpu.PC, 0x80000400u) << "back on the branch";
    EXPECT_EQ(cpu.delayState, 0u);
    // The debugger puts the instruction back, as after stepping over a
    // breakpoint.
    Memory::PokeWord(0x80000404, 0x240A0007);
  });
  ASSERT_TRUE(TestSupport::RunUntil([] { return Memory::PeekWord(0x80100000) == 0x600DD0E5; }));
  EXPECT_EQ(Memory::PeekWord(0x80100004), 7u) << "the reported instruction ran";
  EXPECT_EQ(Memory::PeekWord(0x80100008), 1u) << "and the branch was taken after it";
}

// Waits for a child process, at most about `seconds`; -1 when it did not
// end (it is killed then).
int WaitForChild(pid_t child, int seconds) {
  for (int tenths = 0; tenths < seconds * 100; ++tenths) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return status;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// exit() while the machine runs (what a lost display makes the window
// system do) stops the emulation thread before anything it uses goes away,
// and the process ends with the status it was given.
TEST(LifecycleExitTest, ExitWhileRunningEndsTheProcess) {
  const std::string rom = TestRom("counter");
  char* const argv[] = {const_cast<char*>(EXIT_WHILE_RUNNING_PATH), const_cast<char*>(rom.c_str()),
                        nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, EXIT_WHILE_RUNNING_PATH, nullptr, nullptr, argv, environ), 0);
  const int status = WaitForChild(child, 60);
  ASSERT_NE(status, -1) << "the process hung at exit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
