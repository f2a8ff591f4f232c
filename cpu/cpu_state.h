// The main processor's state: one instance, shared by the interpreter, the
// exception and event code, the FPU, the interface registers and the
// debugger. Only the emulation thread changes it while the machine runs;
// other threads touch it only while the emulation thread is parked.
#pragma once

#include <cstdint>

// Coprocessor 0 register numbers.
namespace Cop0Reg {
enum : int {
  Index = 0,
  Random = 1,
  EntryLo0 = 2,
  EntryLo1 = 3,
  Context = 4,
  PageMask = 5,
  Wired = 6,
  BadVAddr = 8,
  Count = 9,  // kept 64-bit in CpuState::Count; this slot is unused
  EntryHi = 10,
  Compare = 11,
  Status = 12,
  Cause = 13,
  EPC = 14,
  PRevID = 15,
  Config = 16,
  ErrorEPC = 30,
};
}  // namespace Cop0Reg

namespace StatusBit {
inline constexpr uint32_t IE = 1u << 0;
inline constexpr uint32_t EXL = 1u << 1;
inline constexpr uint32_t ERL = 1u << 2;
inline constexpr uint32_t IM2 = 1u << 10;  // the MI line
inline constexpr uint32_t IM7 = 1u << 15;  // the Count/Compare timer
inline constexpr uint32_t BEV = 1u << 22;
}  // namespace StatusBit

namespace CauseBit {
inline constexpr uint32_t IP2 = 1u << 10;
inline constexpr uint32_t IP7 = 1u << 15;
inline constexpr uint32_t BD = 1u << 31;
}  // namespace CauseBit

// A cartridge DMA the loop carries out in slices between instructions.
struct PendingDma {
  uint8_t active;
  uint32_t source;       // cartridge address, advanced by each slice
  uint32_t destination;  // RDRAM address, advanced by each slice
  uint32_t remaining;
  uint32_t slice;
};

struct CpuState {
  // Working registers: every 32-bit instruction reads and writes these.
  uint32_t GPR[32];
  // The 64-bit view of the registers. Only its upper words are stored: the
  // lower word of a wide register is GPR[i] (HI, LO) itself, which is what
  // refreshing the view before and copying it back after every 64-bit
  // instruction amounts to. Only 64-bit instructions change the upper words;
  // a 32-bit instruction never sign-extends into them.
  uint32_t GPRUpper[32];
  uint32_t HI, LO;
  uint32_t HIUpper, LOUpper;
  uint32_t PC;

  uint32_t FPR[32];
  uint32_t FCR[32];  // FCR0 "Impl_Rev", FCR31 "FCSR"

  uint32_t COP0[32];
  uint64_t Count;  // one count per executed instruction: the machine's time

  // Entries of PageMask, EntryHi, EntryLo1, EntryLo0.
  uint32_t TLB[48][4];

  uint32_t branchTarget;
  // 2: the instruction just executed took a branch; 1: its delay slot is
  // executing; 0: nothing pending.
  uint8_t delayState;

  PendingDma dma;
};

extern CpuState cpu;

inline uint64_t WideGpr(int i) { return (uint64_t{cpu.GPRUpper[i]} << 32) | cpu.GPR[i]; }
inline void SetWideGpr(int i, uint64_t value) {
  cpu.GPRUpper[i] = static_cast<uint32_t>(value >> 32);
  cpu.GPR[i] = static_cast<uint32_t>(value);
}
