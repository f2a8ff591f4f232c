// The main processor's state: one instance, shared by the interpreter, the
// exception code, the FPU and the debugger. Only the emulation thread
// changes it while the machine runs; other threads touch it only while the
// emulation thread is parked. Its time is the scheduler's count
// (core/scheduler.h), of which COP0's Count register is the low word.
#pragma once

#include <cstdint>

#include "core/serialize.h"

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
  Count = 9,  // the scheduler's count; this slot is unused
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

namespace Cpu {

// Where the boot ROM leaves the processor: the cartridge's boot code in DMEM.
inline constexpr uint32_t kResetPc = 0xA4000040;
// Exception vectors: the general one, and the one while Status BEV is set.
inline constexpr uint32_t kExceptionVector = 0x80000180;
inline constexpr uint32_t kBootExceptionVector = 0xBFC00380;
// Random counts down from here to Wired, once per instruction.
inline constexpr uint32_t kRandomTop = 47;
inline constexpr uint32_t kTlbEntries = 48;
// FCR31's compare result, tested by BC1F/BC1T.
inline constexpr uint32_t kFpuCondition = 0x00800000;

// delayState: the instruction just executed took a branch, its delay slot
// is executing, or nothing is pending.
inline constexpr uint32_t kBranchTaken = 2;
inline constexpr uint32_t kInDelaySlot = 1;

}  // namespace Cpu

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

  // Entries of PageMask, EntryHi, EntryLo1, EntryLo0.
  uint32_t TLB[Cpu::kTlbEntries][4];

  uint32_t branchTarget;
  uint32_t delayState;  // Cpu::kBranchTaken, Cpu::kInDelaySlot or 0
  // The Count/Compare interrupt came while Status masked it.
  uint32_t timerBuffered;

  // The boot state: registers as the console's boot ROM leaves them for the
  // cartridge's boot code, COP0 and the FPU at their reset values.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern CpuState cpu;

inline uint64_t WideGpr(int i) { return (uint64_t{cpu.GPRUpper[i]} << 32) | cpu.GPR[i]; }
inline void SetWideGpr(int i, uint64_t value) {
  cpu.GPRUpper[i] = static_cast<uint32_t>(value >> 32);
  cpu.GPR[i] = static_cast<uint32_t>(value);
}
