// The partial-word loads and stores (LWL, LWR, SWL, SWR).
#pragma once

#include <cstdint>

#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// LWL and LWR (right), SWL and SWR: the bytes of one aligned word.
template <bool kChecked>
static inline void ExecuteLoadLeft(uint8_t* mem, uint32_t w, bool right) {
  const uint32_t address = R(Rs(w)) + SignImm(w);
  uint32_t value = R(Rt(w));
  if (!right) {
    // LWL: bytes from the address up to the end of its word fill the
    // register from bit 31 down.
    const uint32_t count = 4 - (address & 3);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 24 - 8 * i;
      value = (value & ~(0xFFu << shift)) | (LoadByte<kChecked>(mem, address + i) << shift);
    }
  } else {
    // LWR: bytes from the start of the word up to the address fill the
    // register from bit 0 up.
    const uint32_t count = (address & 3) + 1;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 8 * i;
      value = (value & ~(0xFFu << shift)) | (LoadByte<kChecked>(mem, address - i) << shift);
    }
  }
  R(Rt(w)) = value;
}

template <bool kChecked>
static inline void ExecuteStoreLeft(uint8_t* mem, uint32_t w, bool right) {
  const uint32_t address = R(Rs(w)) + SignImm(w);
  const uint32_t value = R(Rt(w));
  if (!right) {
    const uint32_t count = 4 - (address & 3);
    for (uint32_t i = 0; i < count; ++i) StoreByte<kChecked>(mem, address + i, value >> (24 - 8 * i));
  } else {
    const uint32_t count = (address & 3) + 1;
    for (uint32_t i = 0; i < count; ++i) StoreByte<kChecked>(mem, address - i, value >> (8 * i));
  }
}

}  // namespace Cpu::Ops
