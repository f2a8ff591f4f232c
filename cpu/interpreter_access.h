// How the interpreter's instructions touch the processor and memory:
// instruction fields, registers, the inlined direct part of every load and
// store (RDRAM is one mask, one compare and one host access; everything
// else outside the register windows a compare or two more), and branches
// with their delay slots.
//
// This header and the *_ops.h beside it are the interpreter loop split by
// instruction group; only cpu/interpreter.cpp includes them. Their
// functions have internal linkage, as if written in that file, so the
// compiler inlines the groups into the loop's switch: no call per
// instruction on the common path.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "core/breakpoints.h"
#include "core/scheduler.h"
#include "core/watchpoints.h"
#include "cpu/cpu_state.h"

namespace Cpu::Ops {

using Memory::kPhysicalMask;

// --- instruction fields -------------------------------------------------------

static inline uint32_t Op(uint32_t w) { return w >> 26; }
static inline uint32_t Rs(uint32_t w) { return (w >> 21) & 31; }
static inline uint32_t Rt(uint32_t w) { return (w >> 16) & 31; }
static inline uint32_t Rd(uint32_t w) { return (w >> 11) & 31; }
static inline uint32_t Sa(uint32_t w) { return (w >> 6) & 31; }
static inline uint32_t Funct(uint32_t w) { return w & 63; }
static inline uint32_t ZeroImm(uint32_t w) { return w & 0xFFFF; }
static inline uint32_t SignImm(uint32_t w) { return static_cast<uint32_t>(static_cast<int16_t>(w)); }
static inline int32_t S32(uint32_t v) { return static_cast<int32_t>(v); }

// --- memory -----------------------------------------------------------------------
//
// kChecked: the loop's checked variant (cpu/debug_checks.h), whose loads and
// stores also go past the debugger's watchpoints, and whose stores put back
// the breakpoint markers they overwrite. In the plain variant both compile
// to nothing.

static inline bool Direct(uint32_t p) { return Memory::IsDirect(p); }

template <bool kChecked>
static inline void Watch(uint32_t address, uint32_t width, Watchpoints::Access access) {
  if constexpr (kChecked) {
    if (Watchpoints::Any()) Watchpoints::CpuAccess(address, width, access, cpu.PC);
  }
}

template <bool kChecked>
static inline void Stored(uint32_t p, uint32_t width) {
  if constexpr (kChecked) Breakpoints::Written(p, width);
}

template <bool kChecked>
static inline uint32_t LoadByte(uint8_t* mem, uint32_t address) {
  Watch<kChecked>(address, 1, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] return mem[p ^ 3];
  return Memory::ReadRegisterWindow(p, 1);
}

template <bool kChecked>
static inline uint32_t LoadHalf(uint8_t* mem, uint32_t address) {
  Watch<kChecked>(address, 2, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    uint16_t v;
    std::memcpy(&v, mem + (p ^ 2), 2);
    return v;
  }
  return Memory::ReadRegisterWindow(p, 2);
}

template <bool kChecked>
static inline uint32_t LoadWord(uint8_t* mem, uint32_t address) {
  Watch<kChecked>(address, 4, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    uint32_t v;
    std::memcpy(&v, mem + p, 4);
    return v;
  }
  return Memory::ReadRegisterWindow(p, 4);
}

template <bool kChecked>
static inline uint64_t LoadDouble(uint8_t* mem, uint32_t address) {
  Watch<kChecked>(address, 8, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    uint32_t hi, lo;
    std::memcpy(&hi, mem + p, 4);
    std::memcpy(&lo, mem + ((p + 4) & kPhysicalMask), 4);
    return (uint64_t{hi} << 32) | lo;
  }
  return Memory::ReadRegisterWindowDouble(p);
}

template <bool kChecked>
static inline void StoreByte(uint8_t* mem, uint32_t address, uint32_t value) {
  Watch<kChecked>(address, 1, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    mem[p ^ 3] = static_cast<uint8_t>(value);
  } else {
    Memory::WriteRegisterWindow(p, 1, value & 0xFF);
  }
  Stored<kChecked>(p, 1);
}

template <bool kChecked>
static inline void StoreHalf(uint8_t* mem, uint32_t address, uint32_t value) {
  Watch<kChecked>(address, 2, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(mem + (p ^ 2), &v, 2);
  } else {
    Memory::WriteRegisterWindow(p, 2, value & 0xFFFF);
  }
  Stored<kChecked>(p, 2);
}

template <bool kChecked>
static inline void StoreWord(uint8_t* mem, uint32_t address, uint32_t value) {
  Watch<kChecked>(address, 4, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    std::memcpy(mem + p, &value, 4);
  } else {
    Memory::WriteRegisterWindow(p, 4, value);
  }
  Stored<kChecked>(p, 4);
}

template <bool kChecked>
static inline void StoreDouble(uint8_t* mem, uint32_t address, uint64_t value) {
  Watch<kChecked>(address, 8, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    const uint32_t hi = static_cast<uint32_t>(value >> 32);
    const uint32_t lo = static_cast<uint32_t>(value);
    std::memcpy(mem + p, &hi, 4);
    std::memcpy(mem + ((p + 4) & kPhysicalMask), &lo, 4);
  } else {
    Memory::WriteRegisterWindowDouble(p, value);
  }
  Stored<kChecked>(p, 8);
}

// --- registers -------------------------------------------------------------------

static inline uint32_t& R(uint32_t i) { return cpu.GPR[i]; }

// Writes the whole 64-bit view; register 0 stays zero in both halves.
static inline void SetWide(uint32_t i, uint64_t value) {
  if (i == 0) return;
  SetWideGpr(static_cast<int>(i), value);
}

// --- control flow -----------------------------------------------------------------

// A taken branch or jump: the delay slot runs next, then the target.
static inline void TakeBranch(uint32_t target) {
  cpu.branchTarget = target;
  cpu.delayState = 2;
  cpu.PC += 4;
}

static inline uint32_t BranchTarget(uint32_t w) { return cpu.PC + 4 + (SignImm(w) << 2); }

static inline void Branch(bool taken, uint32_t w) {
  if (taken) {
    TakeBranch(BranchTarget(w));
  } else {
    cpu.PC += 4;
  }
}

// Branch-likely: a branch not taken skips its delay slot.
static inline void BranchLikely(bool taken, uint32_t w) {
  if (taken) {
    TakeBranch(BranchTarget(w));
  } else {
    cpu.PC += 8;
  }
}

// A branch or jump to itself can only wait for an interrupt: move time on
// to the next event instead of spinning until it comes.
static inline void SkipIdleLoop() {
  if (Events::nextEventTime != Events::kNever && Events::nextEventTime > Events::count) {
    Events::count = Events::nextEventTime;
  }
}

}  // namespace Cpu::Ops
