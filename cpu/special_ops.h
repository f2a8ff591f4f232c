// SPECIAL's multiply and divide unit: the divisions, with the console's
// results for a zero divisor and for the quotients that do not fit. The
// rest of SPECIAL is a line or two each, in the loop itself.
#pragma once

#include <cstdint>

#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

static inline void Divide(uint32_t rs, uint32_t rt) {
  const int32_t n = S32(R(rs));
  const int32_t d = S32(R(rt));
  if (d == 0) {
    cpu.LO = static_cast<uint32_t>(n);
    cpu.HI = 0;
  } else if (n == INT32_MIN && d == -1) {
    // The one quotient that does not fit: wrap like the console's divider.
    cpu.LO = 0x80000000;
    cpu.HI = 0;
  } else {
    cpu.LO = static_cast<uint32_t>(n / d);
    cpu.HI = static_cast<uint32_t>(n % d);
  }
}

static inline void DivideUnsigned(uint32_t rs, uint32_t rt) {
  const uint32_t n = R(rs);
  const uint32_t d = R(rt);
  if (d == 0) {
    cpu.LO = n;
    cpu.HI = 0;
  } else {
    cpu.LO = n / d;
    cpu.HI = n % d;
  }
}

// DDIV and DDIVU divide the 64-bit rs by the 32-bit rt. A quotient that
// does not fit in 32 bits keeps its low 32 bits.
static inline void DivideWide(uint32_t rs, uint32_t rt, bool isSigned) {
  const uint64_t n = WideGpr(static_cast<int>(rs));
  const uint32_t d = R(rt);
  uint32_t quotient, remainder;
  if (d == 0) {
    cpu.LO = static_cast<uint32_t>(n);
    cpu.LOUpper = 0;
    cpu.HI = static_cast<uint32_t>(n >> 32);
    cpu.HIUpper = 0;
    return;
  }
  if (isSigned) {
    const int64_t sn = static_cast<int64_t>(n);
    const int64_t sd = S32(d);
    if (sn == INT64_MIN && sd == -1) {
      quotient = 0;
      remainder = 0;
    } else {
      quotient = static_cast<uint32_t>(sn / sd);
      remainder = static_cast<uint32_t>(sn % sd);
    }
  } else {
    quotient = static_cast<uint32_t>(n / d);
    remainder = static_cast<uint32_t>(n % d);
  }
  cpu.LO = quotient;
  cpu.LOUpper = 0;
  cpu.HI = remainder;
  cpu.HIUpper = 0;
}

}  // namespace Cpu::Ops
