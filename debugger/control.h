// What the debugger's buttons do to the machine. All of it runs on the
// window thread and reaches the machine only while it is parked
// (Machine::RunWhileParked) or through Machine::Step/Pause/Resume, so the
// machine's threads never wait for the window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/watchpoints.h"
#include "cpu/debug_checks.h"

namespace Debugger {

// --- the CPU ---------------------------------------------------------------------

uint32_t ProgramCounter();
// Sets a breakpoint at address, or takes the one there away.
void ToggleBreakpoint(uint32_t address);
// Runs one instruction of the paused machine; where a breakpoint's marker
// stands, the instruction it keeps runs instead. The listing follows PC
// again afterwards.
void Step();
// Moves PC past the instruction without running it (past a delay slot:
// on to the branch's target).
void Skip();
// Lets the paused machine run. Stopped on a breakpoint (also one in a
// delay slot, where the report left PC on the branch) it runs the kept
// instruction first instead of stopping there again.
void Go();
// Pauses the running machine; the listing follows PC again.
void Break();

// The register breakpoint and the watchpoints, set while parked.
void SetRegisterBreakpoint(uint32_t reg, uint32_t value);
void ClearRegisterBreakpoint();
std::optional<Cpu::DebugChecks::RegisterBreakpoint> RegisterBreakpoint();
bool AddWatchpoint(uint32_t first, uint32_t last, uint8_t access);
void RemoveWatchpoint(std::size_t index);
std::vector<Watchpoints::Watchpoint> WatchpointList();

// --- the RSP ---------------------------------------------------------------------

struct RspStatus {
  bool hasTask;    // started by the CPU and not halted since
  bool running;    // runs on in turns with the CPU (else stopped or held)
  uint32_t next;   // IMEM address of its next instruction
};
RspStatus ReadRspStatus();
// One instruction of the RSP's task, the CPU staying where it is (a
// breakpoint's kept instruction where its marker stands). False when there
// is no task.
bool RspStep();
// A stopped or held task runs on with the CPU (past a breakpoint it
// stopped on).
void RspGo();
// Stops the task after its current instruction without halting it.
void RspBreak();

}  // namespace Debugger
