// The debugger's execution breakpoints, by address. The debugger puts a
// reserved instruction word at each one; the CPU's and the RSP's reports of
// that word look here to tell a breakpoint from a program's own fault.
#pragma once

#include <cstdint>
#include <vector>

namespace Breakpoints {

// The word the debugger stores in place of the instruction.
inline constexpr uint32_t kMarker = 0x7F7F7F7F;

// Any thread.
bool IsBreakpoint(uint32_t address);
void Add(uint32_t address);
void Remove(uint32_t address);
void Clear();
std::vector<uint32_t> All();

}  // namespace Breakpoints
