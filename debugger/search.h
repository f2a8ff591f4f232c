// The memory window's search for a 32-bit value.
#pragma once

#include <cstdint>

namespace Debugger {

// The progress window of a search: a bar over its blocks and the text
// "Searching Memory [%08X]..." with the block's first address.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  virtual void Open(int blocks) = 0;
  // A block begins: the text names it, the bar steps.
  virtual void Block(uint32_t address) = 0;
  virtual void Close() = 0;
};

// Looks for the word (aligned, as the console reads it) in RDRAM and then
// in the pieces of the memory map's range table in their order, and stops
// at the first match: "Found [%08X] at address [%08X]", and the memory
// window moves there (state.memoryAddress). Nothing is said when nothing is
// found.
bool SearchMemory(uint32_t value, SearchProgress& progress);
// One range [first, last], in blocks of 16 KB (the last may be shorter);
// the window stays responsive between blocks.
bool SearchRange(uint32_t first, uint32_t last, uint32_t value, SearchProgress& progress);

}  // namespace Debugger
