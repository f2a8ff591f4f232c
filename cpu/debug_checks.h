// What the interpreter checks for the debugger: a general register that is
// to take a value (the register breakpoint) after every instruction, the
// watchpoints (core/watchpoints.h) on every load and store, and stores over
// breakpoint markers (core/breakpoints.h).
//
// The loop comes in two variants compiled from one source: the plain one,
// which checks nothing, and the checked one, which runs while a register
// breakpoint, a watchpoint or a breakpoint is set. The loop looks at Wanted() only when
// its gate sends it to a checkpoint, so the plain loop's path stays exactly
// what it is without a debugger. Set and clear both while the machine is
// parked (the debugger does, through RunWhileParked) or from posted work:
// the loop changes variant on its way out of that checkpoint.
#pragma once

#include <cstdint>
#include <optional>

namespace Cpu::DebugChecks {

struct RegisterBreakpoint {
  uint32_t reg;    // general register 0-31
  uint32_t value;  // its lower word
};

// The machine stops right after an instruction that gives the register the
// value (a register that already holds it must change to it again).
void SetRegisterBreakpoint(uint32_t reg, uint32_t value);
void ClearRegisterBreakpoint();
std::optional<RegisterBreakpoint> CurrentRegisterBreakpoint();

// Whether the checked loop must run.
bool Wanted();

// The checked loop, after each instruction: `executed` is the address of
// the instruction that just ran.
void AfterInstruction(uint32_t executed);

}  // namespace Cpu::DebugChecks
