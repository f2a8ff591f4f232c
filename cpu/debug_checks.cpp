#include "cpu/debug_checks.h"

#include <cstdio>

#include "core/breakpoints.h"
#include "core/run_control.h"
#include "core/watchpoints.h"
#include "cpu/cpu_state.h"
#include "cpu/disassembler.h"

namespace Cpu::DebugChecks {

namespace {

// Emulation thread; the window thread changes it only while the machine is
// parked, which orders the change before the loop's next look.
bool armed = false;
RegisterBreakpoint breakpoint{};
uint32_t lastSeen = 0;

}  // namespace

void SetRegisterBreakpoint(uint32_t reg, uint32_t value) {
  breakpoint = {reg & 31, value};
  lastSeen = cpu.GPR[breakpoint.reg];
  armed = true;
}

void ClearRegisterBreakpoint() { armed = false; }

std::optional<RegisterBreakpoint> CurrentRegisterBreakpoint() {
  if (!armed) return std::nullopt;
  return breakpoint;
}

bool Wanted() { return armed || Watchpoints::Any() || Breakpoints::Any(); }

void AfterInstruction(uint32_t executed) {
  if (!armed) return;
  const uint32_t now = cpu.GPR[breakpoint.reg];
  if (now == lastSeen) return;
  lastSeen = now;
  if (now != breakpoint.value) return;
  char text[128];
  std::snprintf(text, sizeof text, "Breakpoint on RegValue: %s = %08X after the instruction at %08X",
                R4300Disassembler::GprName(static_cast<int>(breakpoint.reg)), now, executed);
  Machine::StopForDebugger(text);
}

}  // namespace Cpu::DebugChecks
