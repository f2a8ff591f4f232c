// The RSP as the rest of the machine sees it: one processor, created at
// start-up, that runs microcode on a thread of its own in turns with the
// CPU, while the CPU side starts, halts and resets it.
#pragma once

class StateVisitor;
#include <cstdint>

namespace Rsp {

// Constructs the one RspProcessor, whose idle thread starts with it.
void Create();
// Shuts its thread down and destroys it (program exit).
void Destroy();
// Machine reset: SP and DPC registers, scalar and vector state. A thread
// that a memory fault ended is replaced by a working one.
void Reset();
// Starts the RSP at SP_PC_REG unless it is already running.
void Start();
// Stops a running RSP and marks it halted and broke. Called on any thread
// but the RSP's own, it returns once the RSP's turn in progress has ended.
void Halt();
// Whether the RSP is executing (or asked to).
bool Running();
// The RSP thread is gone (a memory fault ended it) until the next reset.
bool ThreadEnded();
// Installs the RspTurn event's handler.
void Install();
// Registers, vector unit and the running flag, both ways; with no turn in
// progress (the emulation thread parked). A running task goes on at its
// next RspTurn event.
void Serialize(StateVisitor& visitor);

// For reports raised inside an RSP instruction (a watchpoint on an SP DMA
// the microcode started): whether the calling thread is the RSP's, the
// address of the instruction it executes, and stopping its task after that
// instruction without halting it (the debugger lets it go on).
bool OnRspThread();
uint32_t ExecutingAddress();
void SuspendTask();

}  // namespace Rsp
