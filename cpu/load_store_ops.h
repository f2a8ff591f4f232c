// Loads and stores: of the general registers, the partial words (LWL, LWR,
// SWL, SWR), and of the FPU's registers.
#pragma once

#include <cstdint>

#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// LWL and LWR (right), SWL and SWR: the bytes of one aligned word. A load
// gives the register's value with the loaded bytes merged in.
template <bool kChecked>
[[gnu::always_inline]] static inline uint32_t LoadLeft(uint8_t* mem, Live& live, uint32_t address,
                                                      uint32_t value, bool right) {
  if (!right) {
    // LWL: bytes from the address up to the end of its word fill the
    // register from bit 31 down.
    const uint32_t count = 4 - (address & 3);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 24 - 8 * i;
      value = (value & ~(0xFFu << shift)) | (LoadByte<kChecked>(mem, live, address + i) << shift);
    }
  } else {
    // LWR: bytes from the start of the word up to the address fill the
    // register from bit 0 up.
    const uint32_t count = (address & 3) + 1;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 8 * i;
      value = (value & ~(0xFFu << shift)) | (LoadByte<kChecked>(mem, live, address - i) << shift);
    }
  }
  return value;
}

template <bool kChecked>
[[gnu::always_inline]] static inline void StoreLeft(uint8_t* mem, Live& live, uint32_t address,
                                                   uint32_t value, bool right) {
  if (!right) {
    const uint32_t count = 4 - (address & 3);
    for (uint32_t i = 0; i < count; ++i) {
      StoreByte<kChecked>(mem, live, address + i, value >> (24 - 8 * i));
    }
  } else {
    const uint32_t count = (address & 3) + 1;
    for (uint32_t i = 0; i < count; ++i) {
      StoreByte<kChecked>(mem, live, address - i, value >> (8 * i));
    }
  }
}

// --- the handlers ---------------------------------------------------------------------
// Fields: a base, b rt (ft), c the FPU pair's other register, imm the offset
// (cpu/decoder.h).

MORVANE_HANDLER(Lb) {
  R(e->b) =
      static_cast<uint32_t>(static_cast<int8_t>(LoadByte<kChecked>(mem, x, R(e->a) + e->imm)));
  return Flow::kNext;
}
MORVANE_HANDLER(Lh) {
  R(e->b) =
      static_cast<uint32_t>(static_cast<int16_t>(LoadHalf<kChecked>(mem, x, R(e->a) + e->imm)));
  return Flow::kNext;
}
MORVANE_HANDLER(Lwl) {
  R(e->b) = LoadLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), false);
  return Flow::kNext;
}
MORVANE_HANDLER(Lw) {
  R(e->b) = LoadWord<kChecked>(mem, x, R(e->a) + e->imm);
  return Flow::kNext;
}
MORVANE_HANDLER(Lbu) {
  R(e->b) = LoadByte<kChecked>(mem, x, R(e->a) + e->imm);
  return Flow::kNext;
}
MORVANE_HANDLER(Lhu) {
  R(e->b) = LoadHalf<kChecked>(mem, x, R(e->a) + e->imm);
  return Flow::kNext;
}
MORVANE_HANDLER(Lwr) {
  R(e->b) = LoadLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), true);
  return Flow::kNext;
}
MORVANE_HANDLER(Lwu) {
  SetWide(e->b, LoadWord<kChecked>(mem, x, R(e->a) + e->imm));
  return Flow::kNext;
}
MORVANE_HANDLER(Ld) {
  SetWide(e->b, LoadDouble<kChecked>(mem, x, R(e->a) + e->imm));
  return Flow::kNext;
}

// A load into register 0 is made for what reading the address does; the
// value goes nowhere. b is the load's primary opcode.
MORVANE_HANDLER(LoadToZero) {
  const uint32_t address = R(e->a) + e->imm;
  switch (e->b) {
    case 32:  // LB
    case 36:  // LBU
      LoadByte<kChecked>(mem, x, address);
      break;
    case 33:  // LH
    case 37:  // LHU
      LoadHalf<kChecked>(mem, x, address);
      break;
    case 34:  // LWL
    case 38:  // LWR
      LoadLeft<kChecked>(mem, x, address, 0, e->b == 38);
      break;
    case 55:  // LD
      LoadDouble<kChecked>(mem, x, address);
      break;
    default:  // LW, LWU
      LoadWord<kChecked>(mem, x, address);
      break;
  }
  return Flow::kNext;
}

MORVANE_HANDLER(Sb) {
  StoreByte<kChecked>(mem, x, R(e->a) + e->imm, R(e->b));
  return Flow::kNext;
}
MORVANE_HANDLER(Sh) {
  StoreHalf<kChecked>(mem, x, R(e->a) + e->imm, R(e->b));
  return Flow::kNext;
}
MORVANE_HANDLER(Swl) {
  StoreLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), false);
  return Flow::kNext;
}
MORVANE_HANDLER(Sw) {
  StoreWord<kChecked>(mem, x, R(e->a) + e->imm, R(e->b));
  return Flow::kNext;
}
MORVANE_HANDLER(Swr) {
  StoreLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), true);
  return Flow::kNext;
}
MORVANE_HANDLER(Sd) {
  StoreDouble<kChecked>(mem, x, R(e->a) + e->imm, WideGpr(static_cast<int>(e->b)));
  return Flow::kNext;
}

MORVANE_HANDLER(Lwc1) {
  cpu.FPR[e->b] = LoadWord<kChecked>(mem, x, R(e->a) + e->imm);
  return Flow::kNext;
}
// LDC1 and SDC1: the less significant word is the named register's.
MORVANE_HANDLER(Ldc1) {
  const uint64_t value = LoadDouble<kChecked>(mem, x, R(e->a) + e->imm);
  cpu.FPR[e->b] = static_cast<uint32_t>(value);
  cpu.FPR[e->c] = static_cast<uint32_t>(value >> 32);
  return Flow::kNext;
}
MORVANE_HANDLER(Swc1) {
  StoreWord<kChecked>(mem, x, R(e->a) + e->imm, cpu.FPR[e->b]);
  return Flow::kNext;
}
MORVANE_HANDLER(Sdc1) {
  StoreDouble<kChecked>(mem, x, R(e->a) + e->imm, (uint64_t{cpu.FPR[e->c]} << 32) | cpu.FPR[e->b]);
  return Flow::kNext;
}

}  // namespace Cpu::Ops
