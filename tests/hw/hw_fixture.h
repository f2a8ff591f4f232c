// A machine with its interface registers mapped and nothing running: tests
// drive the registers through the CPU's checked accesses.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "core/shell_flags.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "hw/register_map.h"
#include "hw/register_store.h"
#include "platform/user_interface.h"
#include "tests/support/test_support.h"

class HwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::FreshMemory();
    ResetRegisterStore();
    Cop0::Reset();
    Events::ClearEvents();
    Hw::AddRegisterRanges();
    cpu.PC = 0x80001000;
    ui.Clear();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    shell.logMmio.store(false);
    SetUserInterface(nullptr);
  }

  static uint32_t Read(uint32_t address) { return Memory::ReadWord(address); }
  static void Write(uint32_t address, uint32_t value) { Memory::WriteWord(address, value); }

  // Turns the register-access log on in a fresh directory and returns its
  // lines as they are read.
  void StartLog(const std::string& name) {
    dir = TestSupport::TempDir(name);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    shell.logMmio.store(true);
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
};
