#include "cpu/reports.h"

#include <cstdio>

#include "core/breakpoints.h"
#include "core/flags.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "cpu/cpu_state.h"
#include "cpu/disassembler.h"

namespace CpuReports {

namespace {

// An instruction reported in a branch's delay slot is run again when the
// machine goes on, as after any report. The pass that goes on would
// otherwise take the branch first and skip it, so PC goes back to the
// branch, which runs again and brings the slot back, as an exception in a
// delay slot does.
void StayOnInstruction() {
  if (cpu.delayState == Cpu::kInDelaySlot) {
    cpu.PC -= 4;
    cpu.delayState = 0;
  }
}

void ShowAndPause(const char* text) {
  Machine::ReportAndPause(text);
  StayOnInstruction();
}

// "<what> (%08X): %02X %02X %02X %02X" with PC and the instruction's bytes;
// unless `always`, only with "Stop on Unknown Opcodes" on.
void ReportWithBytes(const char* what, bool always = false) {
  if (!always && !debug.stopOnUnknownOpcode.load()) return;
  const auto b = Memory::InstructionBytes(cpu.PC);
  char text[128];
  std::snprintf(text, sizeof text, "%s (%08X): %02X %02X %02X %02X", what, cpu.PC, b[0], b[1],
                b[2], b[3]);
  ShowAndPause(text);
}

}  // namespace

void ReservedOpcode() {
  if (Breakpoints::IsBreakpoint(cpu.PC)) {
    char text[64];
    std::snprintf(text, sizeof text, "Encountered breakpoint at %08X", cpu.PC);
    // The debugger runs the kept instruction when it goes on from here,
    // also when PC moves back to the branch of a delay slot.
    Breakpoints::NoteHit(cpu.PC);
    Machine::StopForDebugger(text);
    StayOnInstruction();
    return;
  }
  ReportWithBytes("Unknown Opcode");
}

void CoprocessorUnusable() { ReportWithBytes("Coprocessor Unusable Exception", true); }

void UnknownCop0() { ReportWithBytes("Unknown COP0 Opcode"); }
void UnknownCop1() { ReportWithBytes("Unknown COP1 Opcode"); }
void UnknownCop2() { ReportWithBytes("Unknown COP2 Opcode"); }

void UnhandledOpcode() {
  if (!debug.stopOnUnknownOpcode.load()) return;
  const uint32_t word = Memory::PeekWord(cpu.PC);
  const auto b = Memory::InstructionBytes(cpu.PC);
  const std::string listing = R4300Disassembler::Disassemble(cpu.PC, word);
  char text[400];
  std::snprintf(text, sizeof text, "Unhandled Opcode (%08X): %s (%02X %02X %02X %02X)", cpu.PC,
                listing.c_str(), b[0], b[1], b[2], b[3]);
  ShowAndPause(text);
}

}  // namespace CpuReports
