/*
 * Backs the console's physical space with one host reservation: fixed regions for the ROM and
 * SRAM, per-reset commits for the console's pieces, a small range table for the register windows,
 * and the CPU's checked loads and stores. Each checked access masks its address to physical, and
 * IsDirect then picks either one host access or a lookup in the range table with a handler call.
 * At reset, ResetMachine calls ClearMemoryMap, then RecommitPieces, then AddRegisterRanges; the
 * last depends on the commit flags the second leaves behind. CopyBlock and FillBlock set this
 * thread's transfer flags, which FaultMessage reads after a host fault and then clears.
 */
#include "core/memory.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "core/flags.h"
#include "core/host.h"
#include "core/run_control.h"
#include "platform/fault_guard.h"
#include "platform/virtual_memory.h"

namespace Memory {

uint8_t* base = nullptr;
MemoryRange memoryMap[kRangeSlots];

namespace {

// The installed map, and whether each of its pieces was committed at the
// last reset.
const MapEntry* mapEntries = nullptr;
std::size_t mapCount = 0;
// One flag per entry of the installed map, sized by InstallMemoryMap; RecommitPieces sets them and
// AddRegisterRanges reads them.
std::vector<bool> committed;

// FaultMessage reads the calling thread's copy, so it describes a fault correctly only on the
// thread that hit it.
thread_local TransferState transfer;

// Linear scan of all slots, skipping empty ones (null backing); when ranges overlap, the one in
// the lowest slot wins.
const MemoryRange* FindRange(uint32_t physical) {
  for (const MemoryRange& range : memoryMap) {
    if (range.backing != nullptr && range.first <= physical && physical <= range.last) {
      return &range;
    }
  }
  return nullptr;
}

// Width 8 never comes here, because doublewords take their own path; any width other than 1 or 2
// reads a word.
inline uint32_t DirectRead(uint32_t physical, uint8_t width) {
  switch (width) {
    case 1:
      return PeekByte(physical);
    case 2:
      return PeekHalf(physical);
    default:
      return PeekWord(physical);
  }
}

inline void DirectWrite(uint32_t physical, uint8_t width, uint32_t value) {
  switch (width) {
    case 1:
      PokeByte(physical, value);
      break;
    case 2:
      PokeHalf(physical, value);
      break;
    default:
      PokeWord(physical, value);
      break;
  }
}

}  // namespace

// --- flat space --------------------------------------------------------------

bool ReserveFlatSpace() {
  // A second call keeps the existing reservation and reports success.
  if (base != nullptr) return true;
  base = static_cast<uint8_t*>(VirtualMemory::Reserve(kFlatSize));
  return base != nullptr;
}

bool CommitRomSpace() { return VirtualMemory::Commit(base + kRomBase, kRomSize); }

bool InRomSpace(const MapEntry& piece) {
  // The piece must lie wholly inside [kRomBase, kRomBase + kRomSize); for example,
  // 0x13FF0000..0x13FFFFFF is inside because 0x13FFFFFF < 0x14000000.
  return piece.first >= kRomBase && piece.last < kRomBase + kRomSize;
}

void ClearRomSpace() {
  // Dropping the pages zero-fills them at once, however large the space,
  // and leaves only what the next image touches in memory.
  VirtualMemory::Decommit(base + kRomBase, kRomSize);
  VirtualMemory::Commit(base + kRomBase, kRomSize);
  // The whole ROM space is marked written, so no instruction decoded from the previous image is
  // reused.
  CodeCache::WrittenRange(kRomBase, kRomSize);
}

bool CommitSramSpace() { return VirtualMemory::Commit(base + kSramBase, kSramSize); }

void ReleaseFlatSpace() {
  // With nothing reserved, nothing is released, so a repeated shutdown does nothing.
  if (base == nullptr) return;
  VirtualMemory::Decommit(base + kRomBase, kRomSize);
  VirtualMemory::Decommit(base + kSramBase, kSramSize);
  VirtualMemory::Release(base, kFlatSize);
  base = nullptr;
}

void InstallMemoryMap(const MapEntry* entries, std::size_t count) {
  mapEntries = entries;
  mapCount = count;
  // Only the pointer is kept, so the table must outlive its use; every flag stays false until the
  // next RecommitPieces.
  committed.assign(count, false);
}

bool RecommitPieces() {
  // Everything is released before anything is committed again: some pieces
  // share a host page, and committing one must not be undone by releasing
  // its neighbour.
  for (std::size_t i = 0; i < mapCount; ++i) {
    const MapEntry& piece = mapEntries[i];
    // ROM-space pieces are never decommitted, so the cartridge's contents survive a reset.
    if (InRomSpace(piece)) continue;
    VirtualMemory::Decommit(base + piece.first, piece.last - piece.first + 1);
  }
  bool ok = true;
  for (std::size_t i = 0; i < mapCount; ++i) {
    const MapEntry& piece = mapEntries[i];
    committed[i] = InRomSpace(piece)
                       ? true
                       : VirtualMemory::Commit(base + piece.first, piece.last - piece.first + 1);
    // A failed commit makes the result false but does not stop the loop, so the remaining pieces
    // are still committed.
    ok = ok && committed[i];
  }
  // The console's pieces are zero now: no instruction decoded before is
  // there.
  CodeCache::Flush();
  return ok;
}

// --- range table ---------------------------------------------------------------

void ClearMemoryMap() {
  // A default MemoryRange has a null backing, which marks every slot unused for FindRange and
  // AddMemoryRange.
  for (MemoryRange& range : memoryMap) range = MemoryRange{};
}

void AddMemoryRange(uint8_t* backing, uint32_t first, uint32_t last, RegisterHandler onRead,
                    RegisterHandler onWrite, bool zeroFill) {
  if (backing == nullptr) {
    UI().ShowMessage(
        "Uhoh!  Tried to add a NULL pointer to the memory map!\n\nProbable cause: Out of memory!",
        "", MessageOwner::MainWindow);
    return;
  }
  for (MemoryRange& range : memoryMap) {
    if (range.backing != nullptr) continue;
    if (zeroFill) {
      // Clearing happens only once a free slot is found, so a full table leaves the backing
      // untouched.
      std::memset(backing, 0, last - first + 1);
      CodeCache::WrittenRange(first, last - first + 1);
    }
    // Bounds are stored masked so that lookups by physical address match; for example, a range
    // given as 0xA4040000 is stored as 0x04040000.
    range = MemoryRange{backing, first & kPhysicalMask, last & kPhysicalMask, onRead, onWrite};
    return;
  }
  UI().ShowMessage("Uhoh!  Ran out of room to store a pointer in the memory map!", "",
                   MessageOwner::MainWindow);
}

void AddRegisterRanges() {
  for (std::size_t i = 0; i < mapCount; ++i) {
    const MapEntry& piece = mapEntries[i];
    // Only the first address is tested: a piece starting below the register window (RDRAM) never
    // enters the table and is reached by direct accesses.
    if (IsDirect(piece.first)) continue;
    // A piece whose commit failed is passed a null backing, which AddMemoryRange reports and
    // skips, so later accesses to it get the unmapped report.
    AddMemoryRange(committed[i] ? base + piece.first : nullptr, piece.first, piece.last,
                   piece.onRead, piece.onWrite, /*zeroFill=*/!InRomSpace(piece));
  }
}

// --- reports ---------------------------------------------------------------------

void ReportUnmappedRead(uint32_t physical) {
  // With the option off the report is silent, and the checked read still returns 0.
  if (!debug.stopOnUnknownMemoryAccess.load()) return;
  char text[128];
  std::snprintf(text, sizeof text,
                "Attempt to read from unmapped memory!\n\nAddress = %08X\nPC = %08X", physical,
                Machine::ProgramCounter());
  Machine::ReportAndPause(text);
}

void ReportUnmappedWrite(uint32_t physical, uint32_t value) {
  if (!debug.stopOnUnknownMemoryAccess.load()) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "Attempt to write to unmapped memory!\n\nAddress = %08X\nValue = %08X\nPC = %08X",
                physical, value, Machine::ProgramCounter());
  Machine::ReportAndPause(text);
}

// --- checked accesses ---------------------------------------------------------

namespace {

// The part of a checked access for a physical address that is not direct:
// handler lookup, handler call, then the backing access, or the unmapped
// report.
uint32_t ReadRegisterWindow(uint32_t physical, uint8_t width) {
  const MemoryRange* range = FindRange(physical);
  if (range == nullptr) {
    ReportUnmappedRead(physical);
    return 0;
  }
  if (range->onRead != nullptr) {
    // The handler runs before the backing is read, so it can update the backing with the
    // register's current value; reads pass 0 as the value.
    range->onRead(RegisterAccess{physical - range->first, width, 0, range->backing});
  }
  // Reads the backing at the full physical address with the usual byte and halfword swizzle, not
  // at the handler's offset.
  return DirectRead(physical, width);
}

uint64_t ReadRegisterWindowDouble(uint32_t physical) {
  const MemoryRange* range = FindRange(physical);
  if (range == nullptr) {
    ReportUnmappedRead(physical);
    return 0;
  }
  if (range->onRead != nullptr) {
    range->onRead(RegisterAccess{physical - range->first, 8, 0, range->backing});
  }
  return PeekDouble(physical);
}

void WriteRegisterWindow(uint32_t physical, uint8_t width, uint32_t value) {
  const MemoryRange* range = FindRange(physical);
  if (range == nullptr) {
    ReportUnmappedWrite(physical, value);
    return;
  }
  // The backing store takes the value first, so the handler sees it there
  // and may change it again (to keep read-only bits, say).
  DirectWrite(physical, width, value);
  if (range->onWrite != nullptr) {
    range->onWrite(RegisterAccess{physical - range->first, width, value, range->backing});
  }
}

void WriteRegisterWindowDouble(uint32_t physical, uint64_t value) {
  // Only the upper word reaches the report and the handler, although both words are stored.
  const uint32_t upper = static_cast<uint32_t>(value >> 32);
  const MemoryRange* range = FindRange(physical);
  if (range == nullptr) {
    ReportUnmappedWrite(physical, upper);
    return;
  }
  PokeDouble(physical, value);
  if (range->onWrite != nullptr) {
    range->onWrite(RegisterAccess{physical - range->first, 8, upper, range->backing});
  }
}

}  // namespace

uint32_t ReadByte(uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  // Example: 0x80000123 masks to 0x123, which is direct, so the byte comes from host offset 0x123
  // ^ 3 = 0x120.
  return IsDirect(p) ? PeekByte(p) : ReadRegisterWindow(p, 1);
}

uint32_t ReadHalf(uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  return IsDirect(p) ? PeekHalf(p) : ReadRegisterWindow(p, 2);
}

uint32_t ReadWord(uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  return IsDirect(p) ? PeekWord(p) : ReadRegisterWindow(p, 4);
}

uint64_t ReadDouble(uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  return IsDirect(p) ? PeekDouble(p) : ReadRegisterWindowDouble(p);
}

void WriteByte(uint32_t address, uint32_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (IsDirect(p)) {
    PokeByte(p, value);
  } else {
    // The value is cut to the access width, so a handler sees only the bits that were written.
    WriteRegisterWindow(p, 1, value & 0xFF);
  }
}

void WriteHalf(uint32_t address, uint32_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (IsDirect(p)) {
    PokeHalf(p, value);
  } else {
    WriteRegisterWindow(p, 2, value & 0xFFFF);
  }
}

void WriteWord(uint32_t address, uint32_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (IsDirect(p)) {
    PokeWord(p, value);
  } else {
    WriteRegisterWindow(p, 4, value);
  }
}

void WriteDouble(uint32_t address, uint64_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (IsDirect(p)) {
    PokeDouble(p, value);
  } else {
    WriteRegisterWindowDouble(p, value);
  }
}

// --- plain helpers ---------------------------------------------------------------

uint32_t GuardedReadWord(uint32_t address, bool* bad) {
  uint32_t value = 0;
  *bad = !FaultGuard::Run([&] { value = PeekWord(address); }, nullptr);
  return *bad ? 0 : value;
}

uint32_t GuardedReadByte(uint32_t address, bool* bad) {
  uint32_t value = 0;
  *bad = !FaultGuard::Run([&] { value = PeekByte(address); }, nullptr);
  return *bad ? 0 : value;
}

std::array<uint8_t, 4> InstructionBytes(uint32_t pc) {
  // The word is in host order, so shifting gives the big-endian bytes; for example, 0x3C1A8000
  // yields 3C 1A 80 00.
  const uint32_t word = PeekWord(pc);
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

std::string Format64(uint64_t value) {
  // 16 hex digits plus the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<uint32_t>(value >> 32),
                static_cast<uint32_t>(value));
  return text;
}

// --- block operations ----------------------------------------------------------

TransferState& CurrentTransfer() { return transfer; }

// The fences keep the compiler from moving the flag stores across the
// copy: a fault handler reads them, and a fault is invisible to the
// compiler otherwise.
void CopyBlock(uint32_t destination, uint32_t source, uint32_t length) {
  transfer.copyActive = true;
  transfer.copyDestination = destination;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  uint8_t* to = HostAddress(destination);
  const uint8_t* from = HostAddress(source);
  // Example: length 4096 gives 1024 words and no tail; length 6 gives one word and then two single
  // bytes.
  const uint32_t words = length / 4;
  // Front to back, one host word at a time: overlapping copies repeat the
  // pattern as the console's word-by-word DMA would, and word-aligned
  // addresses keep the flat space's storage order.
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t word;
    // Each word passes through a local, so it is read in full before its destination is written;
    // this gives the repeating pattern on overlap.
    std::memcpy(&word, from + 4 * i, 4);
    std::memcpy(to + 4 * i, &word, 4);
  }
  for (uint32_t i = words * 4; i < length; ++i) to[i] = from[i];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  transfer.copyActive = false;
  // The code cache is told only after the copy, once the new bytes are in place.
  CodeCache::WrittenRange(destination, length);
}

void FillBlock(uint32_t address, uint8_t byte, uint32_t length) {
  transfer.fillActive = true;
  transfer.fillAddress = address;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  uint8_t* to = HostAddress(address);
  // Multiplying replicates the byte into all four lanes; for example, 0xAB becomes 0xABABABAB.
  const uint32_t word = 0x01010101u * byte;
  const uint32_t words = length / 4;
  for (uint32_t i = 0; i < words; ++i) std::memcpy(to + 4 * i, &word, 4);
  for (uint32_t i = words * 4; i < length; ++i) to[i] = byte;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  transfer.fillActive = false;
  CodeCache::WrittenRange(address, length);
}

std::string FaultMessage(const void* faultAddress, uint32_t pc, const char* via) {
  char text[200];
  const auto host = reinterpret_cast<uintptr_t>(faultAddress);
  const auto flat = reinterpret_cast<uintptr_t>(base);
  // A copy in progress takes precedence over a fill, and both take precedence over the flat-space
  // test on the faulting host address.
  if (transfer.copyActive) {
    std::snprintf(text, sizeof text,
                  "Attempt to DMA to unmapped memory%s! Address = %08X, PC = %08X\n\n"
                  "Emulation has been terminated.",
                  via, transfer.copyDestination, pc);
  } else if (transfer.fillActive) {
    std::snprintf(text, sizeof text,
                  "Attempt to MemSet unmapped memory%s! Address = %08X, PC = %08X\n\n"
                  "Emulation has been terminated.",
                  via, transfer.fillAddress, pc);
  } else if (base != nullptr && host >= flat && host < flat + kFlatSize) {
    std::snprintf(text, sizeof text,
                  "Attempt to access unmapped memory%s! Address = %08X, PC = %08X\n\n"
                  "Emulation has been terminated.",
                  via, static_cast<uint32_t>(host - flat), pc);
  } else {
    // This branch is reached only when neither transfer flag is set, so returning before the reset
    // leaves nothing stale.
    return "Unhandled access violation, emulation has been terminated.";
  }
  // The transfer that faulted never finished; the next one starts clean.
  transfer = TransferState{};
  return text;
}

}  // namespace Memory
