// How the interpreter's instructions touch the processor and memory:
// instruction fields, the loop's own copies of PC and the count, registers,
// the inlined part of every load and store (RDRAM is one mask, one compare
// and one host access; a store also tells the decoded instructions,
// core/code_cache.h), and branches with their delay slots.
//
// This header and the *_ops.h beside it are the interpreter loop split by
// instruction group; only cpu/interpreter.cpp includes them. Their
// functions have internal linkage, as if written in that file, and the
// handlers are always inlined into the loop's dispatch: no call per
// instruction on the common path.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/breakpoints.h"
#include "core/code_cache.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/watchpoints.h"
#include "cpu/cop0.h"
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

// --- PC and the count, in the loop's hands ------------------------------------------
//
// While instructions run, the loop keeps PC and the machine's count in host
// registers. They go back to cpu.PC and Events::count around every call
// that may look at or change them (OutOfLine): exceptions, reports, the
// register window's handlers, COP0, the FPU, the debugger's checks. Every
// function that takes a Live is inlined into the loop: one called out of
// line would take its address, and the loop would keep both in memory for
// every instruction.
struct Live {
  uint32_t pc;
  uint64_t count;
  uint32_t target;  // of the branch just taken (Flow::kBranch)

  void Take() {
    pc = cpu.PC;
    count = Events::count;
  }
  void Give() const {
    cpu.PC = pc;
    Events::count = count;
  }
};

template <typename F>
static inline auto OutOfLine(Live& live, F&& f) {
  live.Give();
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    live.Take();
  } else {
    const auto result = f();
    live.Take();
    return result;
  }
}

// --- how an instruction goes on -------------------------------------------------------
//
// Each operation's handler (Op<name>, beside this header) runs its
// instruction on the decoded entry and says where the loop goes next; the
// loop moves PC and its place among the entries accordingly.
enum class Flow : uint8_t {
  kNext,      // the next word
  kSkipSlot,  // the word after next: a branch-likely not taken skips its slot
  kBranch,    // a taken branch or jump to live.target, its delay slot first
  kJumped,    // PC went elsewhere (an exception, ERET, a report): look it up
  kStay,      // PC stays (an idle loop, moved on to its next event)
};

using CodeCache::Entry;

// A handler: Op<name><kChecked>(mem, x, e) runs the instruction of entry e,
// PC being x.pc.
#define MORVANE_HANDLER(name)                                                           \
  template <bool kChecked>                                                              \
  [[gnu::always_inline]] static inline Flow Op##name([[maybe_unused]] uint8_t* mem,     \
                                                     [[maybe_unused]] Live& x,          \
                                                     [[maybe_unused]] const Entry* e)

static inline Flow Branch(Live& live, const CodeCache::Entry* e, bool taken) {
  if (!taken) return Flow::kNext;
  live.target = live.pc + e->imm;
  return Flow::kBranch;
}

static inline Flow BranchLikely(Live& live, const CodeCache::Entry* e, bool taken) {
  if (!taken) return Flow::kSkipSlot;
  live.target = live.pc + e->imm;
  return Flow::kBranch;
}

static inline Flow Jump(Live& live, uint32_t target) {
  live.target = target;
  return Flow::kBranch;
}

// --- memory -----------------------------------------------------------------------
//
// An access that lies wholly in RDRAM is made here. Any other goes out of
// line, to the checked accesses of core/memory.h, with PC and the count in
// place: the register window's handlers may look at them, and an address
// with no memory behind it ends the emulation thread with a message naming
// PC.
//
// kChecked: the loop's checked variant (cpu/debug_checks.h), whose loads and
// stores also go past the debugger's watchpoints, and whose stores put back
// the breakpoint markers they overwrite. In the plain variant both compile
// to nothing.

template <uint32_t kWidth>
static inline bool InRdram(uint32_t p) {
  return p <= Memory::kRdramSize - kWidth;
}

template <bool kChecked>
static inline void Watch(Live& live, uint32_t address, uint32_t width,
                         Watchpoints::Access access) {
  if constexpr (kChecked) {
    if (Watchpoints::Any()) {
      OutOfLine(live, [&] { Watchpoints::CpuAccess(address, width, access, cpu.PC); });
    }
  }
}

template <bool kChecked>
static inline void Stored(uint32_t p, uint32_t width) {
  if constexpr (kChecked) Breakpoints::Written(p, width);
}

template <bool kChecked>
static inline uint32_t LoadByte(uint8_t* mem, Live& live, uint32_t address) {
  Watch<kChecked>(live, address, 1, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<1>(p)) [[likely]] return mem[p ^ 3];
  return OutOfLine(live, [p] { return Memory::ReadByte(p); });
}

template <bool kChecked>
static inline uint32_t LoadHalf(uint8_t* mem, Live& live, uint32_t address) {
  Watch<kChecked>(live, address, 2, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<2>(p)) [[likely]] {
    uint16_t v;
    std::memcpy(&v, mem + (p ^ 2), 2);
    return v;
  }
  return OutOfLine(live, [p] { return Memory::ReadHalf(p); });
}

template <bool kChecked>
static inline uint32_t LoadWord(uint8_t* mem, Live& live, uint32_t address) {
  Watch<kChecked>(live, address, 4, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<4>(p)) [[likely]] {
    uint32_t v;
    std::memcpy(&v, mem + p, 4);
    return v;
  }
  return OutOfLine(live, [p] { return Memory::ReadWord(p); });
}

template <bool kChecked>
static inline uint64_t LoadDouble(uint8_t* mem, Live& live, uint32_t address) {
  Watch<kChecked>(live, address, 8, Watchpoints::kRead);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<8>(p)) [[likely]] {
    uint32_t hi, lo;
    std::memcpy(&hi, mem + p, 4);
    std::memcpy(&lo, mem + p + 4, 4);
    return (uint64_t{hi} << 32) | lo;
  }
  return OutOfLine(live, [p] { return Memory::ReadDouble(p); });
}

template <bool kChecked>
static inline void StoreByte(uint8_t* mem, Live& live, uint32_t address, uint32_t value) {
  Watch<kChecked>(live, address, 1, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<1>(p)) [[likely]] {
    mem[p ^ 3] = static_cast<uint8_t>(value);
    CodeCache::Written(p, 1);
  } else {
    OutOfLine(live, [p, value] { Memory::WriteByte(p, value); });
  }
  Stored<kChecked>(p, 1);
}

template <bool kChecked>
static inline void StoreHalf(uint8_t* mem, Live& live, uint32_t address, uint32_t value) {
  Watch<kChecked>(live, address, 2, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<2>(p)) [[likely]] {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(mem + (p ^ 2), &v, 2);
    CodeCache::Written(p, 2);
  } else {
    OutOfLine(live, [p, value] { Memory::WriteHalf(p, value); });
  }
  Stored<kChecked>(p, 2);
}

template <bool kChecked>
static inline void StoreWord(uint8_t* mem, Live& live, uint32_t address, uint32_t value) {
  Watch<kChecked>(live, address, 4, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<4>(p)) [[likely]] {
    std::memcpy(mem + p, &value, 4);
    CodeCache::Written(p, 4);
  } else {
    OutOfLine(live, [p, value] { Memory::WriteWord(p, value); });
  }
  Stored<kChecked>(p, 4);
}

template <bool kChecked>
static inline void StoreDouble(uint8_t* mem, Live& live, uint32_t address, uint64_t value) {
  Watch<kChecked>(live, address, 8, Watchpoints::kWrite);
  const uint32_t p = address & kPhysicalMask;
  if (InRdram<8>(p)) [[likely]] {
    const uint32_t hi = static_cast<uint32_t>(value >> 32);
    const uint32_t lo = static_cast<uint32_t>(value);
    std::memcpy(mem + p, &hi, 4);
    std::memcpy(mem + p + 4, &lo, 4);
    CodeCache::Written(p, 4);
    CodeCache::Written(p + 4, 4);
  } else {
    OutOfLine(live, [p, value] { Memory::WriteDouble(p, value); });
  }
  Stored<kChecked>(p, 8);
}

// --- registers -------------------------------------------------------------------

static inline uint32_t& R(uint32_t i) { return cpu.GPR[i]; }

// Register 0 is zero by construction: an instruction whose only result is
// for it is decoded as nothing (cpu/decoder.h), and the few that write a
// register they may be given as 0 go through these.
static inline void SetGpr(uint32_t i, uint32_t value) {
  if (i != 0) cpu.GPR[i] = value;
}

// Writes the whole 64-bit view; register 0 stays zero in both halves.
static inline void SetWide(uint32_t i, uint64_t value) {
  if (i == 0) return;
  SetWideGpr(static_cast<int>(i), value);
}

// --- control flow -----------------------------------------------------------------

// A branch or jump to itself can only wait for an interrupt: move time on
// to the next event instead of spinning until it comes. Random counts
// passes, not counts, so it is held across the jump.
static inline void SkipIdleLoop() {
  if (Events::nextEventTime != Events::kNever && Events::nextEventTime > Events::count) {
    Cop0::HoldRandom();
    Events::count = Events::nextEventTime;
    Cop0::ResumeRandom();
  }
}

}  // namespace Cpu::Ops
