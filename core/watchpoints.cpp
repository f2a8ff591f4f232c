#include "core/watchpoints.h"

#include <cstdio>
#include <string>

#include "core/breakpoints.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"

namespace Watchpoints {

namespace Detail {
std::atomic<bool> any{false};
}

namespace {

// Changed only while the machine holds still (the window thread while the
// emulation thread is parked; the RSP runs only in turns the emulation
// thread gives it), so the machine's threads read it without a lock: the
// park or the turn orders the change before their next look.
std::vector<Watchpoint> list;

void Publish() { Detail::any.store(!list.empty(), std::memory_order_relaxed); }

// The first watchpoint that [first, first + length) touches for `access`.
const Watchpoint* Hit(uint32_t first, uint32_t length, Access access) {
  if (length == 0) return nullptr;
  const uint64_t last = uint64_t{first} + length - 1;
  for (const Watchpoint& w : list) {
    if ((w.access & access) != 0 && first <= w.last && last >= w.first) return &w;
  }
  return nullptr;
}

void Report(const Origin& origin, Access access, uint32_t address, uint32_t length) {
  char text[160];
  std::snprintf(text, sizeof text, "Watchpoint: %s %s of %u byte%s at %08X, %s = %08X",
                origin.name, access == kRead ? "read" : "write", length, length == 1 ? "" : "s",
                address, origin.pcName, origin.pc);
  Machine::StopForDebugger(text);
}

}  // namespace

bool Add(uint32_t first, uint32_t last, uint8_t access) {
  first &= Memory::kPhysicalMask;
  last &= Memory::kPhysicalMask;
  if (first > last || (access & (kRead | kWrite)) == 0) return false;
  list.push_back({first, last, static_cast<uint8_t>(access & (kRead | kWrite))});
  Publish();
  return true;
}

void RemoveAt(std::size_t index) {
  if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  Publish();
}

void Clear() {
  list.clear();
  Publish();
}

std::vector<Watchpoint> All() { return list; }

bool CpuAccess(uint32_t address, uint32_t width, Access access, uint32_t pc) {
  if (Hit(address & Memory::kPhysicalMask, width, access) == nullptr) return false;
  // LWL and its kin access byte by byte: one report per instruction.
  static uint64_t reportedAt = Events::kNever;
  if (reportedAt == Events::count) return true;
  reportedAt = Events::count;
  Report({"CPU", "PC", pc}, access, address, width);
  return true;
}

bool Transferred(const Origin& origin, uint32_t destination, uint32_t source, uint32_t length) {
  if (destination != kNowhere) Breakpoints::Transferred(destination, source, length);
  if (!Any()) return false;
  // The source was read before the destination was written: a range
  // watched on both sides reports the read.
  const uint32_t from = source & Memory::kPhysicalMask;
  if (Hit(from, length, kRead) != nullptr) {
    Report(origin, kRead, from, length);
    return true;
  }
  if (destination == kNowhere) return false;
  const uint32_t to = destination & Memory::kPhysicalMask;
  if (Hit(to, length, kWrite) != nullptr) {
    Report(origin, kWrite, to, length);
    return true;
  }
  return false;
}

}  // namespace Watchpoints
