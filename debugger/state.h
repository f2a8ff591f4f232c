// What the debugger remembers between refreshes of its windows.
#pragma once

#include <cstdint>

namespace Debugger {

// Lines of the code listings, and how far a page moves them.
inline constexpr int kListingLines = 29;
inline constexpr uint32_t kListingSpan = 4 * kListingLines;  // 0x74
// Where the listing starts when it follows the program counter: PC on the
// 15th line.
inline constexpr uint32_t kPcLineOffset = 0x38;
// Lines of the memory window, 16 bytes each.
inline constexpr int kMemoryLines = 11;

struct DebuggerState {
  // First address of the CPU listing; 0: it follows PC, and the next
  // refresh sets it to PC - 0x38.
  uint32_t listingTop = 0;
  // The listing line that shows PC, -1 when PC is not in view.
  int pcLine = -1;
  // The same for the RSP listing, over IMEM.
  uint32_t rspListingTop = 0;
  int rspPcLine = -1;
  // First address of the memory window; set to PC when the window opens.
  uint32_t memoryAddress = 0;
  // Set while the memory window's address box is being read, so that its
  // refresh does not write the box under the user's typing.
  bool editingAddress = false;
};

// Window thread only.
extern DebuggerState state;

}  // namespace Debugger
