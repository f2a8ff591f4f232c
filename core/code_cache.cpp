#include "core/code_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/memory.h"

namespace CodeCache {

Entry* pages[kPages] = {};

namespace {

// The arrays themselves; pages[] points into them. They stay until the
// program ends (a flush only clears them), so an entry pointer the
// interpreter holds never dangles.
std::unique_ptr<Entry[]> owned[kPages];
uint32_t openCount = 0;

void Clear(Entry* page) {
  std::memset(page, 0, kPageWords * sizeof(Entry));
  page[kPageWords] = Entry{kPageEnd, 0, 0, 0, 0};
  page[kPageWords + 1] = Entry{kPageEnd, 0, 0, 0, 0};
}

void Forget(uint32_t page, uint32_t firstWord, uint32_t lastWord) {
  Entry* const entries = pages[page];
  if (entries == nullptr) return;
  for (uint32_t word = firstWord; word <= lastWord; ++word) entries[word].op = kNotDecoded;
}

}  // namespace

bool Cacheable(uint32_t physical) {
  return physical < Memory::kRdramSize ||
         (physical >= Memory::kDmemBase && physical < Memory::kImemBase + 0x1000) ||
         (physical >= Memory::kRomBase && physical < Memory::kRomBase + Memory::kRomSize);
}

Entry* OpenPage(uint32_t physical) {
  const uint32_t page = (physical & Memory::kPhysicalMask) >> kPageShift;
  if (pages[page] != nullptr) return pages[page];
  if (!Cacheable(physical & Memory::kPhysicalMask)) return nullptr;
  if (owned[page] == nullptr) {
    owned[page] = std::make_unique<Entry[]>(kEntriesPerPage);
    ++openCount;
  }
  Clear(owned[page].get());
  pages[page] = owned[page].get();
  return pages[page];
}

void WrittenSlow(uint32_t physical, uint32_t length) { WrittenRange(physical, length); }

void WrittenRange(uint32_t address, uint32_t length) {
  if (length == 0) return;
  uint32_t first = address & Memory::kPhysicalMask;
  // A range that runs past the end of the flat space is cut there: nothing
  // can be written beyond it.
  const uint64_t end = std::min<uint64_t>(uint64_t{first} + length, Memory::kFlatSize);
  while (first < end) {
    const uint32_t page = first >> kPageShift;
    const uint64_t pageEnd = std::min<uint64_t>(uint64_t{page + 1} << kPageShift, end);
    Forget(page, (first >> 2) & (kPageWords - 1),
           static_cast<uint32_t>(((pageEnd - 1) >> 2) & (kPageWords - 1)));
    first = static_cast<uint32_t>(pageEnd);
  }
}

void Flush() {
  for (uint32_t page = 0; page < kPages; ++page) {
    if (pages[page] != nullptr) Clear(pages[page]);
  }
}

uint32_t OpenPages() { return openCount; }

}  // namespace CodeCache
