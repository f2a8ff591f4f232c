// The RSP as the rest of the machine sees it: one processor, created at
// start-up, that runs microcode on a thread of its own while the CPU side
// starts, halts and resets it.
#pragma once

namespace Rsp {

// Constructs the one RspProcessor, whose idle thread starts with it.
void Create();
// Shuts its thread down and destroys it (program exit).
void Destroy();
// Machine reset: SP and DPC registers, scalar and vector state.
void Reset();
// Starts the RSP at SP_PC_REG unless it is already running.
void Start();
// Stops a running RSP and marks it halted and broke.
void Halt();

}  // namespace Rsp
