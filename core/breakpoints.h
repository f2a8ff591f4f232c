// The debugger's execution breakpoints, by address. Each one is a reserved
// instruction word (the marker) in emulated memory in place of the
// instruction, which is kept here; the CPU's and the RSP's reports of that
// word look here to tell a breakpoint from a program's own fault.
//
// A marker is only a word in memory, so a program or a DMA may overwrite
// it. DMA transfers and the CPU's stores tell us (Transferred, Written),
// and we put the marker back over the new word, which becomes the kept
// one: a breakpoint set before the boot code copies the program, or in
// IMEM before a task's microcode is loaded, still stops there. (The CPU
// checks its stores in its checked loop, which runs while any breakpoint
// is set: cpu/debug_checks.h.)
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace Breakpoints {

// The word stored in place of the instruction (primary opcode 31, which
// neither processor defines).
inline constexpr uint32_t kMarker = 0x7F7F7F7F;

struct Breakpoint {
  uint32_t address;    // as the processor fetches it (virtual for the CPU)
  uint32_t savedWord;  // the instruction the marker stands in for
};

// --- any thread ---------------------------------------------------------------------

bool IsBreakpoint(uint32_t address);
std::optional<Breakpoint> Find(uint32_t address);
std::vector<Breakpoint> All();
// Whether there is any; one relaxed load, for the DMA paths.
bool Any();

// The report of a breakpoint notes where the processor stopped, so that
// going on can run the instruction there first (Take: and forgets it).
void NoteHit(uint32_t address);
std::optional<uint32_t> TakeHit();

// --- with the machine holding still (parked, or no thread running) ----------------

// Keeps the word at address and writes the marker there. False, changing
// nothing, when no memory answers at that address or one is set already.
bool Insert(uint32_t address);
// Puts the kept word back, unless the marker has been overwritten since
// (the program's new word stays), and forgets the breakpoint.
void Erase(uint32_t address);
// Breakpoints whose marker was overwritten take the word found there as
// their instruction and get their marker back.
void Rearm();

// Lists an address whose marker the caller has written itself (tests); its
// kept word is the marker.
void Add(uint32_t address);
// Forgets every breakpoint, leaving memory alone.
void Clear();

// --- the machine's threads ---------------------------------------------------------

namespace Detail {
// The physical span [low, high) that holds every breakpoint's word.
extern std::atomic<uint32_t> low;
extern std::atomic<uint32_t> high;
void WrittenSlow(uint32_t physical, uint32_t length);
}  // namespace Detail

// After a store of length bytes at a physical address: breakpoints it
// overwrote get their marker back over the new bytes.
inline void Written(uint32_t physical, uint32_t length) {
  if (physical + length > Detail::low.load(std::memory_order_relaxed) &&
      physical < Detail::high.load(std::memory_order_relaxed)) [[unlikely]] {
    Detail::WrittenSlow(physical, length);
  }
}

// After a transfer of length bytes from source to destination (physical or
// virtual): markers it copied out of their place read as their instructions
// at the destination, and breakpoints it overwrote get their marker back
// over the new word.
void Transferred(uint32_t destination, uint32_t source, uint32_t length);

}  // namespace Breakpoints
