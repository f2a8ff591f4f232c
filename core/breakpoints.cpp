#include "core/breakpoints.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/memory.h"

namespace Breakpoints {

namespace {

// The list is short (a handful a user sets by hand), so a vector searched
// from the front under one lock serves every thread.
std::mutex mutex;
std::vector<Breakpoint> list;
std::atomic<bool> any{false};

std::mutex hitMutex;
std::optional<uint32_t> hit;

std::vector<Breakpoint>::iterator Locate(uint32_t address) {
  return std::find_if(list.begin(), list.end(),
                      [address](const Breakpoint& b) { return b.address == address; });
}

uint32_t Physical(uint32_t address) { return address & Memory::kPhysicalMask; }

void Publish() {
  any.store(!list.empty(), std::memory_order_relaxed);
  uint32_t lowest = 0xFFFFFFFF;
  uint32_t highest = 0;
  for (const Breakpoint& b : list) {
    lowest = std::min(lowest, Physical(b.address));
    highest = std::max(highest, Physical(b.address) + 4);
  }
  Detail::low.store(lowest, std::memory_order_relaxed);
  Detail::high.store(highest, std::memory_order_relaxed);
}

// The bytes of the word at physical address p that lie in [first, first +
// length), as a mask over the word read most significant byte first.
uint32_t OverlapMask(uint32_t p, uint32_t first, uint32_t length) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (p + i - first < length) mask |= 0xFF000000u >> (8 * i);
  }
  return mask;
}

// Breakpoints whose words [to, to + length) overlaps take the bytes written
// there into their kept instruction and get their marker back. A write may
// cover only part of a marker: the other bytes stay as they were.
void Overwritten(uint32_t to, uint32_t length) {
  for (Breakpoint& b : list) {
    const uint32_t p = Physical(b.address);
    const uint32_t mask = OverlapMask(p, to, length);
    if (mask == 0) continue;
    b.savedWord = (b.savedWord & ~mask) | (Memory::PeekWord(p) & mask);
    Memory::PokeWord(p, kMarker);
  }
}

}  // namespace

namespace Detail {
std::atomic<uint32_t> low{0xFFFFFFFF};
std::atomic<uint32_t> high{0};

void WrittenSlow(uint32_t physical, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex);
  Overwritten(physical, length);
}
}  // namespace Detail

bool IsBreakpoint(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  return Locate(address) != list.end();
}

std::optional<Breakpoint> Find(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = Locate(address);
  if (it == list.end()) return std::nullopt;
  return *it;
}

std::vector<Breakpoint> All() {
  std::lock_guard<std::mutex> lock(mutex);
  return list;
}

bool Any() { return any.load(std::memory_order_relaxed); }

void NoteHit(uint32_t address) {
  std::lock_guard<std::mutex> lock(hitMutex);
  hit = address;
}

std::optional<uint32_t> TakeHit() {
  std::lock_guard<std::mutex> lock(hitMutex);
  const std::optional<uint32_t> taken = hit;
  hit.reset();
  return taken;
}

bool Insert(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  if (Locate(address) != list.end()) return false;
  bool bad = false;
  const uint32_t word = Memory::GuardedReadWord(address, &bad);
  if (bad) return false;
  list.push_back({address, word});
  Memory::PokeWord(address, kMarker);
  Publish();
  return true;
}

void Erase(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = Locate(address);
  if (it == list.end()) return;
  bool bad = false;
  // Only our own marker gives way: a word the program put there since is
  // newer than the one we kept.
  if (Memory::GuardedReadWord(address, &bad) == kMarker && !bad) {
    Memory::PokeWord(address, it->savedWord);
  }
  list.erase(it);
  Publish();
}

void Rearm() {
  std::lock_guard<std::mutex> lock(mutex);
  for (Breakpoint& b : list) {
    bool bad = false;
    const uint32_t word = Memory::GuardedReadWord(b.address, &bad);
    if (bad || word == kMarker) continue;
    b.savedWord = word;
    Memory::PokeWord(b.address, kMarker);
  }
}

void Add(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  if (Locate(address) == list.end()) list.push_back({address, kMarker});
  Publish();
}

void Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  list.clear();
  Publish();
  std::lock_guard<std::mutex> hitLock(hitMutex);
  hit.reset();
}

void Transferred(uint32_t destination, uint32_t source, uint32_t length) {
  if (!Any() || length == 0) return;
  const uint32_t to = Physical(destination);
  const uint32_t from = Physical(source);
  std::lock_guard<std::mutex> lock(mutex);
  for (const Breakpoint& b : list) {
    const uint32_t p = Physical(b.address);
    if (p < from || p + 4 > from + length) continue;
    const uint32_t copy = to + (p - from);
    if ((copy & 3) == 0 && Memory::PeekWord(copy) == kMarker) Memory::PokeWord(copy, b.savedWord);
  }
  Overwritten(to, length);
}

}  // namespace Breakpoints
