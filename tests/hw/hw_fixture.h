// A machine with its interface registers mapped and nothing running: tests
// drive the registers through the CPU's checked accesses.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "core/flags.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "hw/ai.h"
#include "hw/pi.h"
#include "hw/ri.h"
#include "hw/si.h"
#include "hw/vi.h"
#include "machine/lifecycle.h"
#include "platform/user_interface.h"
#include "rsp/sp_dp.h"
#include "tests/support/test_support.h"

class HwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::FreshMemory();
    Memory::AddRegisterRanges();
    Machine::ResetChips();
    cpu.PC = 0x80001000;
    ui.Clear();
    TestSupport::SetUi(&ui);
  }
  void TearDown() override {
    debug.logMmio.store(false);
    TestSupport::SetUi(nullptr);
  }

  static uint32_t Read(uint32_t address) { return Memory::ReadWord(address); }
  static void Write(uint32_t address, uint32_t value) { Memory::WriteWord(address, value); }

  // Turns the register-access log on in a fresh directory and returns its
  // lines as they are read.
  void StartLog(const std::string& name) {
    dir = TestSupport::TempDir(name);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    debug.logMmio.store(true);
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    const std::vector<uint8_t> bytes = TestSupport::ReadFile(dir + "/mmio.log");
    std::string line;
    for (uint8_t b : bytes) {
      if (b == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(b);
      }
    }
    return lines;
  }

  HeadlessUserInterface ui{false};
  std::string dir;
  // The register handlers run on the emulation thread: the test's thread
  // stands in for it.
  Machine::EmulationThreadScope emulationThread;
};
