// The console's physical address space as one flat host region.
//
// Every physical address p has the host address base + p. Aligned 32-bit
// words are kept in host (little-endian) order at their own address, so the
// byte at p lives at host offset p ^ 3 and the halfword at p ^ 2; a
// doubleword is two words, the more significant one first. Virtual addresses
// fold onto the 512 MB physical space by masking (no TLB translation).
//
// Only the memory pieces of the console are committed; the rest of the
// region stays reserved, so a stray access raises a host fault that the
// emulation thread's fault guard turns into a report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/code_cache.h"

namespace Memory {

inline constexpr uint32_t kFlatSize = 0x20000000;
inline constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;
inline constexpr uint32_t kRdramSize = 0x400000;
inline constexpr uint32_t kRomBase = 0x10000000;
// Room for the largest cartridges made (64 MB).
inline constexpr uint32_t kRomSize = 0x4000000;
// The cartridge's battery-backed SRAM (256 Kbit) in the PI's second domain.
inline constexpr uint32_t kSramBase = 0x08000000;
inline constexpr uint32_t kSramSize = 0x8000;
inline constexpr uint32_t kDmemBase = 0x04000000;
inline constexpr uint32_t kImemBase = 0x04001000;
inline constexpr uint32_t kPifRamBase = 0x1FC007C0;
// Accesses in [start, end) go through the range table; everything else is
// direct.
inline constexpr uint32_t kRegisterWindowStart = 0x03F00000;
inline constexpr uint32_t kRegisterWindowEnd = 0x0480001B;
// The last 64 KB of the cartridge domain's 64 MB, where development
// cartridges keep a debug port (the IS-Viewer), go through the range table
// too. Only accesses beyond the register window pay for this second,
// well-predicted compare; RDRAM accesses stop at the first.
inline constexpr uint32_t kCartridgeWindowStart = 0x13FF0000;
inline constexpr uint32_t kCartridgeWindowEnd = 0x14000000;

// Host address of physical address 0; null until ReserveFlatSpace().
extern uint8_t* base;

// --- the memory map ----------------------------------------------------------

// What a register handler sees of the access that reached it.
struct RegisterAccess {
  uint32_t offset;  // physical address minus the range's first address
  uint8_t width;    // 1, 2, 4 or 8 bytes
  uint32_t value;   // for writes: the value written (a doubleword's upper word)
  uint8_t* block;   // host address of the range's first byte (its backing)
};

using RegisterHandler = void (*)(const RegisterAccess&);

// One piece of the console's memory: what lives at [first, last]. Pieces
// inside the register window with handlers are register blocks; pieces
// without handlers are plain memory (RDRAM, DMEM, IMEM, PIF).
struct MapEntry {
  uint32_t first;  // physical, inclusive
  uint32_t last;   // physical, inclusive
  RegisterHandler onRead;
  RegisterHandler onWrite;
};

// The machine's memory map, installed once by the composition root; every
// piece of it is committed anew at each reset. The table is used in place.
void InstallMemoryMap(const MapEntry* entries, std::size_t count);

// --- flat space: reservation and the committed pieces -----------------------

bool ReserveFlatSpace();
bool CommitRomSpace();
// The cartridge's SRAM: committed once, like the ROM, because it belongs to
// the cartridge and outlives the console's resets.
bool CommitSramSpace();
// Undoes both (shutdown).
void ReleaseFlatSpace();
// Releases every piece of the map and commits it again, zero-filled, in the
// map's order (machine reset). False if a commit failed. Pieces inside the
// ROM space are the cartridge's: committed with it, they keep what the
// image put there.
bool RecommitPieces();
// Zero-fills the whole ROM space (giving its pages back to the system).
void ClearRomSpace();
// A piece of the map inside the ROM space (the cartridge's debug port) is
// the cartridge's, not the console's memory.
bool InRomSpace(const MapEntry& piece);

// --- range table ----------------------------------------------------------

// The pieces of the map inside the register window, as the checked accesses
// find them.
struct MemoryRange {
  uint8_t* backing;  // host address of `first`; null marks the slot unused
  uint32_t first;    // physical, inclusive
  uint32_t last;     // physical, inclusive
  RegisterHandler onRead;
  RegisterHandler onWrite;
};

inline constexpr int kRangeSlots = 24;
extern MemoryRange memoryMap[kRangeSlots];

void ClearMemoryMap();
// Appends to the first unused slot, clearing last - first + 1 bytes of the
// backing first when zeroFill is set. Reports and adds nothing when the
// backing is null or every slot is taken. Null handlers make the range
// plain memory.
void AddMemoryRange(uint8_t* backing, uint32_t first, uint32_t last, RegisterHandler onRead,
                    RegisterHandler onWrite, bool zeroFill);
// Adds every piece of the installed map that lies in the register windows,
// zero-filled (except the cartridge's), in the map's order; a piece whose
// commit failed at the last reset gets no backing (and so its report).
void AddRegisterRanges();

// --- checked accesses (the CPU's loads and stores) ------------------------
// A direct address is one host access. One in the register window finds its
// range: a read calls the handler, then reads the backing; a write stores
// into the backing, then calls the handler; an address in no range gets the
// unmapped report. The interpreter makes RDRAM's accesses itself and comes
// here for every other.

inline bool IsDirect(uint32_t physical) {
  return physical < kRegisterWindowStart ||
         (physical >= kRegisterWindowEnd &&
          (physical < kCartridgeWindowStart || physical >= kCartridgeWindowEnd));
}

uint32_t ReadByte(uint32_t address);
uint32_t ReadHalf(uint32_t address);
uint32_t ReadWord(uint32_t address);
uint64_t ReadDouble(uint32_t address);
void WriteByte(uint32_t address, uint32_t value);
void WriteHalf(uint32_t address, uint32_t value);
void WriteWord(uint32_t address, uint32_t value);
void WriteDouble(uint32_t address, uint64_t value);

// Reports for accesses in the register window that hit no range: with
// "Stop on Unknown Memory Accesses" on they pause the machine and show a
// message; otherwise nothing happens.
void ReportUnmappedRead(uint32_t physical);
void ReportUnmappedWrite(uint32_t physical, uint32_t value);

// --- plain accesses (no range check, no handler) --------------------------
// Used by the debugger, the boot step, the register handlers and the RSP.
// They keep no scratch state, so the CPU and RSP threads share them. The
// writes tell the CPU's decoded instructions (core/code_cache.h).

inline uint8_t* HostAddress(uint32_t address) { return base + (address & kPhysicalMask); }

inline uint32_t PeekByte(uint32_t address) {
  return base[(address & kPhysicalMask) ^ 3];
}
inline uint32_t PeekHalf(uint32_t address) {
  uint16_t v;
  std::memcpy(&v, base + ((address & kPhysicalMask) ^ 2), 2);
  return v;
}
inline uint32_t PeekWord(uint32_t address) {
  uint32_t v;
  std::memcpy(&v, base + (address & kPhysicalMask), 4);
  return v;
}
inline uint64_t PeekDouble(uint32_t address) {
  return (uint64_t{PeekWord(address)} << 32) | PeekWord(address + 4);
}
inline void PokeByte(uint32_t address, uint32_t value) {
  base[(address & kPhysicalMask) ^ 3] = static_cast<uint8_t>(value);
  CodeCache::Written(address & kPhysicalMask, 1);
}
inline void PokeHalf(uint32_t address, uint32_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  std::memcpy(base + ((address & kPhysicalMask) ^ 2), &v, 2);
  CodeCache::Written(address & kPhysicalMask, 2);
}
inline void PokeWord(uint32_t address, uint32_t value) {
  std::memcpy(base + (address & kPhysicalMask), &value, 4);
  CodeCache::Written(address & kPhysicalMask, 4);
}
inline void PokeDouble(uint32_t address, uint64_t value) {
  PokeWord(address, static_cast<uint32_t>(value >> 32));
  PokeWord(address + 4, static_cast<uint32_t>(value));
}

// Reads for the debugger that survive an address with no memory behind it:
// *bad is set instead of the program ending.
uint32_t GuardedReadWord(uint32_t address, bool* bad);
uint32_t GuardedReadByte(uint32_t address, bool* bad);

// The word at pc split into its bytes, most significant first.
std::array<uint8_t, 4> InstructionBytes(uint32_t pc);

// "%08X%08X", more significant word first.
std::string Format64(uint64_t value);

// --- block operations -----------------------------------------------------

// Copies length / 4 host words and then the remaining bytes, front to back,
// between two (virtual) addresses. No range check and no handler.
void CopyBlock(uint32_t destination, uint32_t source, uint32_t length);
// Fills with the byte replicated into words, then the remaining bytes.
void FillBlock(uint32_t address, uint8_t byte, uint32_t length);

// What the calling thread was doing when a host fault hit: a fault guard
// reads these to choose its message. Per thread, so the CPU's and the RSP's
// transfers never mix.
struct TransferState {
  bool copyActive = false;
  uint32_t copyDestination = 0;
  bool fillActive = false;
  uint32_t fillAddress = 0;
};
TransferState& CurrentTransfer();

// The message for a host fault that ended a thread running emulated code,
// chosen by what the thread was doing: a block copy, a fill, an access
// inside the flat space (shown as the physical address), anything else.
// `via` is inserted after the first clause ("" or " via RSP").
std::string FaultMessage(const void* faultAddress, uint32_t pc, const char* via);

}  // namespace Memory
