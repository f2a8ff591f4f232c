// A machine with its memory, register ranges and RSP but no emulation
// thread: tests put microcode into IMEM, run it on the RSP thread and look
// at the processor afterwards. Encoders build the instruction words.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/breakpoints.h"
#include "core/flags.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "machine/lifecycle.h"
#include "rsp/sp_dp.h"
#include "platform/user_interface.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"
#include "rsp/rsp_processor.h"
#include "tests/support/mips_asm.h"
#include "tests/support/test_support.h"

namespace RspAsm {

// The scalar unit's words are the CPU's.
using namespace MipsAsm;

inline uint32_t Cop2Move(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t el = 0) {
  return (18u << 26) | (rs << 21) | (rt << 16) | (rd << 11) | (el << 7);
}
// Vector computational instruction: funct, vd, vs, vt, element selector.
inline uint32_t V(uint32_t funct, uint32_t vd, uint32_t vs, uint32_t vt, uint32_t e = 0) {
  return 0x4A000000u | (e << 21) | (vt << 16) | (vs << 11) | (vd << 6) | funct;
}
// LWC2/SWC2: kind (0 B .. 4 Q), vt, element, base register, 7-bit offset.
inline uint32_t VLoad(uint32_t kind, uint32_t vt, uint32_t el, uint32_t base, int32_t offset) {
  return (50u << 26) | (base << 21) | (vt << 16) | (kind << 11) | (el << 7) |
         (static_cast<uint32_t>(offset) & 0x7F);
}
inline uint32_t VStore(uint32_t kind, uint32_t vt, uint32_t el, uint32_t base, int32_t offset) {
  return VLoad(kind, vt, el, base, offset) ^ (8u << 26);  // 50 -> 58
}
inline constexpr uint32_t kBreak = 0x0000000D;

}  // namespace RspAsm

class RspFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kImem = 0x04001000;
  static constexpr uint32_t kDmem = 0x04000000;

  void SetUp() override {
    TestSupport::FreshMemory();
    Memory::AddRegisterRanges();
    Machine::ResetChips();
    ui.Clear();
    TestSupport::SetUi(&ui);
    debug.stopOnUnknownOpcode.store(true);
    shell.debuggerOpen.store(false);
    Breakpoints::Clear();
    rsp = Rsp::Processor();
    ASSERT_NE(rsp, nullptr);
  }
  void TearDown() override {
    Rsp::Halt();
    Breakpoints::Clear();
    debug.stopOnUnknownOpcode.store(true);
    TestSupport::SetUi(nullptr);
  }

  // Microcode words at IMEM offset `offset` and on.
  void Load(std::initializer_list<uint32_t> words, uint32_t offset = 0) {
    for (uint32_t word : words) {
      Memory::PokeWord(kImem + (offset & 0xFFC), word);
      offset += 4;
    }
  }

  // Starts the RSP at IMEM offset `offset` the way a CPU store does; a
  // start from a thread that does not run the CPU gives the RSP turns
  // until it stops by itself (BREAK, a report, a halt). Then the work it
  // posted for the emulation thread (its interrupts) is done, as at the
  // CPU's next instruction.
  bool Run(uint32_t offset = 0) {
    SP::state.SP_PC_REG = kImem + offset;
    SP::setters[4](0x5);  // clear halt and broke: starts it
    if (Rsp::Running()) return false;
    Machine::EmulationThreadScope emulationThread;
    Machine::RunPosted();
    return true;
  }

  std::vector<HeadlessUserInterface::Message> Messages() { return ui.Messages(); }

  HeadlessUserInterface ui{false};
  RspProcessor* rsp = nullptr;
};
