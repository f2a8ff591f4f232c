// Where the main processor keeps its instructions decoded: one array of
// entries per 4 KB page of physical memory it has run code from, an entry
// per instruction word. The interpreter fills an entry the first time it
// runs the word, and runs the entry from then on instead of decoding the
// word again.
//
// An entry is right only as long as its word is unchanged, so every write
// into memory that may hold code passes through Written(), which puts the
// words it touches back to "not decoded" (op 0): the CPU's own stores, the
// plain accesses (Memory::Poke*: the RSP's stores, the debugger's markers,
// the boot step), block copies and fills (every DMA), and the zero-filling
// of memory pieces. Memory replaced wholesale (a reset, a loaded state, a
// loaded cartridge image) is dropped with Flush().
//
// Only RDRAM, the RSP's DMEM and IMEM and the cartridge ROM are cached;
// code anywhere else is decoded each time it runs (CodeCache::Cacheable).
//
// Threads: the emulation thread fills entries and opens pages; other
// threads write memory only while the emulation thread waits for them (the
// RSP in its turn, the window thread while the machine is parked), so the
// arrays need no lock.
#pragma once

#include <cstdint>

namespace CodeCache {

inline constexpr uint32_t kPageShift = 12;
inline constexpr uint32_t kPageWords = 1u << (kPageShift - 2);
inline constexpr uint32_t kPages = 0x20000000u >> kPageShift;
// Past a page's last word come two entries with op kPageEnd, so an entry
// may step one or two words on without looking at where its page ends.
inline constexpr uint32_t kEntriesPerPage = kPageWords + 2;

// The op of an entry not decoded yet, and of the entries past a page's end.
// The interpreter numbers its other operations from 2 on.
inline constexpr uint8_t kNotDecoded = 0;
inline constexpr uint8_t kPageEnd = 1;

// An instruction as the interpreter runs it: its operation and up to three
// register numbers and a 32-bit operand, already taken out of the word.
struct Entry {
  uint8_t op;
  uint8_t a, b, c;
  uint32_t imm;
};
static_assert(sizeof(Entry) == 8);

// The entry arrays by physical page number; null where no code has run.
extern Entry* pages[kPages];

// Whether code at this physical address may be kept decoded.
bool Cacheable(uint32_t physical);
// The page's array, opened (every word not decoded) if it is not yet.
// Null for addresses that are not cacheable.
Entry* OpenPage(uint32_t physical);

void WrittenSlow(uint32_t physical, uint32_t length);

// After a write of `length` bytes (1 to 8) at a physical address: words
// with decoded instructions among them are decoded again when next run.
// Costs a load and a compare when no code was run from the page.
inline void Written(uint32_t physical, uint32_t length) {
  Entry* const page = pages[physical >> kPageShift];
  if ((physical & 3) + length <= 4) {
    // Within one word, so within one page.
    if (page != nullptr) [[unlikely]] page[(physical >> 2) & (kPageWords - 1)].op = kNotDecoded;
    return;
  }
  const uint32_t last = (physical + length - 1) & 0x1FFFFFFF;
  if (page != nullptr || pages[last >> kPageShift] != nullptr) [[unlikely]] {
    WrittenSlow(physical, length);
  }
}

// A write of any length, at any physical or virtual address.
void WrittenRange(uint32_t address, uint32_t length);

// Every page back to "not decoded".
void Flush();

// For tests and the benchmarks: how many pages are open.
uint32_t OpenPages();

}  // namespace CodeCache
