// The debugger's data watchpoints: ranges of physical memory whose reads or
// writes stop the machine, however they are reached: a CPU load or store
// through any of the address's mirrors, or a PI, SP or SI DMA. A hit shows
// what touched the range and from where, pauses the machine after the
// access, and refreshes an open debugger.
//
// The CPU checks its loads and stores only in its checked loop, which runs
// while a watchpoint (or a register breakpoint) is set; the DMA paths ask
// Any() first. With nothing set, neither costs anything on the way.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Watchpoints {

enum Access : uint8_t { kRead = 1, kWrite = 2 };

struct Watchpoint {
  uint32_t first;  // physical, inclusive
  uint32_t last;   // physical, inclusive
  uint8_t access;  // kRead, kWrite or both
};

// What reached the memory, for the report.
struct Origin {
  const char* name;    // "CPU", "PI DMA", ...
  const char* pcName;  // "PC", or "RSP PC" when the RSP started the transfer
  uint32_t pc;
};

// --- the window thread, with the machine holding still ----------------------------

// Addresses are taken modulo the physical space, so a virtual address
// watches every mirror. A range with first > last or no access is refused.
bool Add(uint32_t first, uint32_t last, uint8_t access);
void RemoveAt(std::size_t index);
void Clear();
std::vector<Watchpoint> All();

// --- the machine's threads ----------------------------------------------------------

namespace Detail {
extern std::atomic<bool> any;
}

// Whether any is set; one relaxed load.
inline bool Any() { return Detail::any.load(std::memory_order_relaxed); }

// A CPU load or store of width bytes at address (virtual) by the
// instruction at pc. On a hit: the report, and the machine pauses after the
// instruction. Whether it hit.
bool CpuAccess(uint32_t address, uint32_t width, Access access, uint32_t pc);

// A DMA transfer of length bytes, after it is done: the source was read and
// the destination written (kNowhere: the data went into a chip, not into
// memory). Also tells the breakpoints (core/breakpoints.h), whose markers
// the transfer may have moved or overwritten. Whether a watchpoint hit.
inline constexpr uint32_t kNowhere = 0xFFFFFFFF;
bool Transferred(const Origin& origin, uint32_t destination, uint32_t source, uint32_t length);

}  // namespace Watchpoints
