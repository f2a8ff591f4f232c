// What the interpreter does with instructions it has no behaviour for: a
// message naming the instruction, the machine paused on it (with "Stop on
// Unknown Opcodes" on), the RSP stopped and an open debugger refreshed. The
// instruction is never executed and PC stays on it, so resuming tries it
// again. No guest exception is raised.
#pragma once

#include <cstdint>

namespace CpuReports {

// Reserved primary opcodes and SPECIAL/REGIMM slots; also how the debugger's
// breakpoints (the reserved word 0x7F7F7F7F) are met.
void ReservedOpcode();
void CoprocessorUnusable();
void UnknownCop0();
void UnknownCop1();
void UnknownCop2();
// Instructions the interpreter knows but does not execute.
void UnhandledOpcode();

}  // namespace CpuReports
