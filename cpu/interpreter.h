// The main processor's interpreter loop.
#pragma once

namespace Cpu {

// Runs the machine on the calling (emulation) thread: delivers due events,
// advances a pending cartridge DMA, counts and executes one instruction per
// pass, and parks whenever the running flag is clear. Returns when the quit
// flag is seen.
void RunCpu();

}  // namespace Cpu
