#include "debugger/control.h"

#include "core/breakpoints.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "cpu/cpu_state.h"
#include "debugger/state.h"
#include "rsp/rsp.h"
#include "rsp/rsp_processor.h"

namespace Debugger {

namespace {

// Parked: whether a breakpoint's marker stands at pc; if so, its kept
// instruction goes back in for the step that follows.
bool UncoverBreakpointAt(uint32_t pc) {
  const auto b = Breakpoints::Find(pc);
  if (!b || Memory::PeekWord(pc) != Breakpoints::kMarker) return false;
  Memory::PokeWord(pc, b->savedWord);
  return true;
}

// One instruction of the paused machine, the kept instruction in place of
// a marker at PC; the marker goes back (over whatever the instruction
// left there) afterwards. With onlyOverBreakpoint, nothing runs unless a
// marker stands at PC.
void StepOverBreakpoint(bool onlyOverBreakpoint) {
  bool uncovered = false;
  Machine::RunWhileParked([&uncovered] {
    Breakpoints::Rearm();
    uncovered = UncoverBreakpointAt(cpu.PC);
  });
  if (onlyOverBreakpoint && !uncovered) return;
  GetHost().AcquireInput();
  Machine::Step();
  Machine::RunWhileParked([] { Breakpoints::Rearm(); });
  GetHost().ReleaseInput();
}

// Parked: the RSP's next instruction is a breakpoint's marker; the kept
// instruction takes its place in the fetched word, memory keeps the marker.
void UncoverRspBreakpoint(RspProcessor* rsp) {
  if (rsp->instruction != Breakpoints::kMarker) return;
  if (const auto b = Breakpoints::Find(rsp->NextAddress())) rsp->instruction = b->savedWord;
}

}  // namespace

uint32_t ProgramCounter() {
  uint32_t pc = 0;
  Machine::RunWhileParked([&pc] { pc = cpu.PC; });
  return pc;
}

void ToggleBreakpoint(uint32_t address) {
  Machine::RunWhileParked([address] {
    if (Breakpoints::IsBreakpoint(address)) {
      Breakpoints::Erase(address);
    } else {
      Breakpoints::Insert(address);
    }
  });
}

void Step() {
  if (Machine::gate.Running()) return;
  Breakpoints::TakeHit();
  StepOverBreakpoint(false);
  state.listingTop = 0;
}

void Skip() {
  Breakpoints::TakeHit();
  state.listingTop = 0;
  Machine::RunWhileParked([] {
    if (cpu.delayState == Cpu::kInDelaySlot) {
      cpu.PC = cpu.branchTarget;
      cpu.delayState = 0;
    } else {
      cpu.PC += 4;
    }
  });
}

void Go() {
  if (Machine::gate.Running()) return;
  const std::optional<uint32_t> hit = Breakpoints::TakeHit();
  bool inDelaySlot = false;
  Machine::RunWhileParked([&] {
    Breakpoints::Rearm();
    inDelaySlot = hit && *hit == cpu.PC + 4 && cpu.delayState == 0;
  });
  // Stopped in a delay slot, with PC on the branch: the branch runs again
  // and brings the slot back, and then the slot runs past its marker.
  if (inDelaySlot) Machine::Step();
  StepOverBreakpoint(true);
  Machine::Resume();
  GetHost().AcquireInput();
}

void Break() {
  state.listingTop = 0;
  Machine::Pause();
}

void SetRegisterBreakpoint(uint32_t reg, uint32_t value) {
  Machine::RunWhileParked([=] { Cpu::DebugChecks::SetRegisterBreakpoint(reg, value); });
}

void ClearRegisterBreakpoint() {
  Machine::RunWhileParked([] { Cpu::DebugChecks::ClearRegisterBreakpoint(); });
}

std::optional<Cpu::DebugChecks::RegisterBreakpoint> RegisterBreakpoint() {
  std::optional<Cpu::DebugChecks::RegisterBreakpoint> current;
  Machine::RunWhileParked([&] { current = Cpu::DebugChecks::CurrentRegisterBreakpoint(); });
  return current;
}

bool AddWatchpoint(uint32_t first, uint32_t last, uint8_t access) {
  bool added = false;
  Machine::RunWhileParked([&] { added = Watchpoints::Add(first, last, access); });
  return added;
}

void RemoveWatchpoint(std::size_t index) {
  Machine::RunWhileParked([index] { Watchpoints::RemoveAt(index); });
}

std::vector<Watchpoints::Watchpoint> WatchpointList() {
  std::vector<Watchpoints::Watchpoint> list;
  Machine::RunWhileParked([&] { list = Watchpoints::All(); });
  return list;
}

// --- the RSP ---------------------------------------------------------------------

RspStatus ReadRspStatus() {
  RspStatus status{false, false, Memory::kImemBase};
  Machine::RunWhileParked([&] {
    const RspProcessor* rsp = Rsp::Processor();
    if (rsp == nullptr) return;
    status = {rsp->HasTask(), rsp->Running(), rsp->NextAddress()};
  });
  return status;
}

bool RspStep() {
  bool stepped = false;
  Machine::RunWhileParked([&] {
    RspProcessor* rsp = Rsp::Processor();
    if (rsp == nullptr || !rsp->HasTask()) return;
    Breakpoints::Rearm();
    UncoverRspBreakpoint(rsp);
    stepped = rsp->StepInstruction();
  });
  state.rspListingTop = 0;
  return stepped;
}

void RspGo() {
  Machine::RunWhileParked([] {
    RspProcessor* rsp = Rsp::Processor();
    if (rsp == nullptr || !rsp->HasTask() || rsp->Running()) return;
    Breakpoints::Rearm();
    if (rsp->instruction == Breakpoints::kMarker) {
      UncoverRspBreakpoint(rsp);
      rsp->StepInstruction();
    }
    rsp->Continue();
  });
}

void RspBreak() {
  state.rspListingTop = 0;
  Machine::RunWhileParked([] {
    if (RspProcessor* rsp = Rsp::Processor()) rsp->Suspend();
  });
}

}  // namespace Debugger
