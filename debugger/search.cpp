/*
 * Scans memory for a 32-bit value one range at a time, in 16 KB blocks, reporting each block to a
 * SearchProgress and letting the event loop run between blocks. Each block is read while the
 * machine is parked. SearchMemory tries RDRAM first and then each memory map range that has
 * backing, and stops at the first match.
 */
#include "debugger/search.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/host.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "debugger/state.h"

namespace Debugger {

namespace {

constexpr uint32_t kBlockSize = 16384;

}  // namespace

bool SearchRange(uint32_t first, uint32_t last, uint32_t value, SearchProgress& progress) {
  // An empty range opens no progress window.
  if (first > last) return false;
  // The end is computed in 64 bits so that last = 0xFFFFFFFF cannot wrap. For first 0 and last
  // 0x7FFFFF, end is 0x800000, giving 512 blocks.
  const uint64_t end = uint64_t{last} + 1;
  const uint64_t blocks = (end - first + kBlockSize - 1) / kBlockSize;
  progress.Open(static_cast<int>(blocks));
  for (uint64_t block = 0; block < blocks; ++block) {
    const uint64_t blockStart = first + block * kBlockSize;
    const uint64_t blockEnd = std::min<uint64_t>(blockStart + kBlockSize, end);
    progress.Block(static_cast<uint32_t>(blockStart));
    std::optional<uint32_t> found;
    Machine::RunWhileParked([&] {
      // Only words lying wholly inside the block are compared, stepping by 4 from the block's
      // start.
      for (uint64_t a = blockStart; a + 4 <= blockEnd; a += 4) {
        if (Memory::PeekWord(static_cast<uint32_t>(a)) == value) {
          found = static_cast<uint32_t>(a);
          return;
        }
      }
    });
    if (found) {
      char text[64];
      std::snprintf(text, sizeof text, "Found [%08X] at address [%08X]", value, *found);
      UI().ShowMessage(text, "", MessageOwner::MainWindow);
      state.memoryAddress = *found;
      progress.Close();
      return true;
    }
    // One event is handled per block, which is where a close command can arrive during a search.
    UI().ProcessOneEvent();
  }
  progress.Close();
  return false;
}

bool SearchMemory(uint32_t value, SearchProgress& progress) {
  if (SearchRange(0, Memory::kRdramSize - 1, value, progress)) return true;
  for (const Memory::MemoryRange& range : Memory::memoryMap) {
    // Ranges with no backing are skipped.
    if (range.backing == nullptr) continue;
    if (SearchRange(range.first, range.last, value, progress)) return true;
  }
  return false;
}

}  // namespace Debugger
