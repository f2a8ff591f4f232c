// SPECIAL: register arithmetic, shifts, jumps through registers, multiply and
// divide, traps and the 64-bit operations on HI, LO and the wide registers.
#pragma once

#include <cstdint>

#include "cpu/cop0.h"
#include "cpu/reports.h"
#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

static inline void Divide(uint32_t w) {
  const int32_t n = S32(R(Rs(w)));
  const int32_t d = S32(R(Rt(w)));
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

static inline void DivideUnsigned(uint32_t w) {
  const uint32_t n = R(Rs(w));
  const uint32_t d = R(Rt(w));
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
static inline void DivideWide(uint32_t w, bool isSigned) {
  const uint64_t n = WideGpr(static_cast<int>(Rs(w)));
  const uint32_t d = R(Rt(w));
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

// --- the wide (64-bit) instructions --------------------------------------------

// SPECIAL functions that use the 64-bit view. False when reported.
static inline bool ExecuteSpecialWide(uint32_t w) {
  switch (Funct(w)) {
    case 16:  // MFHI
      SetWide(Rd(w), (uint64_t{cpu.HIUpper} << 32) | cpu.HI);
      return true;
    case 17:  // MTHI
      cpu.HI = R(Rs(w));
      cpu.HIUpper = cpu.GPRUpper[Rs(w)];
      return true;
    case 18:  // MFLO
      SetWide(Rd(w), (uint64_t{cpu.LOUpper} << 32) | cpu.LO);
      return true;
    case 19:  // MTLO
      cpu.LO = R(Rs(w));
      cpu.LOUpper = cpu.GPRUpper[Rs(w)];
      return true;
    case 29: {  // DMULTU
      const uint64_t product = uint64_t{R(Rs(w))} * R(Rt(w));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.LOUpper = static_cast<uint32_t>(product >> 32);
      cpu.HI = 0;
      cpu.HIUpper = 0;
      return true;
    }
    case 30:  // DDIV
      DivideWide(w, true);
      return true;
    case 31:  // DDIVU
      DivideWide(w, false);
      return true;
    case 60:  // DSLL32
      SetWide(Rd(w), uint64_t{R(Rt(w)) << Sa(w)} << 32);
      return true;
    case 62:  // DSRL32
      SetWide(Rd(w), cpu.GPRUpper[Rt(w)] >> Sa(w));
      return true;
    case 63: {  // DSRA32
      const int32_t upper = S32(cpu.GPRUpper[Rt(w)]);
      const uint32_t lower = static_cast<uint32_t>(upper >> Sa(w));
      const uint32_t sign = upper < 0 ? 0xFFFFFFFF : 0;
      SetWide(Rd(w), (uint64_t{sign} << 32) | lower);
      return true;
    }
    default:
      CpuReports::UnhandledOpcode();
      return false;
  }
}

// SPECIAL: false when PC must not advance by 4.
[[gnu::always_inline]] static inline bool ExecuteSpecial(uint32_t w) {
  switch (Funct(w)) {
    case 0:  // SLL (and NOP)
      R(Rd(w)) = R(Rt(w)) << Sa(w);
      return true;
    case 2:  // SRL
      R(Rd(w)) = R(Rt(w)) >> Sa(w);
      return true;
    case 3:  // SRA
      R(Rd(w)) = static_cast<uint32_t>(S32(R(Rt(w))) >> Sa(w));
      return true;
    case 4:  // SLLV
      R(Rd(w)) = R(Rt(w)) << (R(Rs(w)) & 31);
      return true;
    case 6:  // SRLV
      R(Rd(w)) = R(Rt(w)) >> (R(Rs(w)) & 31);
      return true;
    case 7:  // SRAV
      R(Rd(w)) = static_cast<uint32_t>(S32(R(Rt(w))) >> (R(Rs(w)) & 31));
      return true;
    case 8:  // JR
      TakeBranch(R(Rs(w)));
      return false;
    case 9: {  // JALR: always links into RA, before the target is read
      R(31) = cpu.PC + 8;
      TakeBranch(R(Rs(w)));
      return false;
    }
    case 15:  // SYNC
      return true;
    case 16:
    case 17:
    case 18:
    case 19:
    case 29:
    case 30:
    case 31:
    case 60:
    case 62:
    case 63:
      return ExecuteSpecialWide(w);
    case 24: {  // MULT
      const int64_t product = int64_t{S32(R(Rs(w)))} * S32(R(Rt(w)));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.HI = static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32);
      return true;
    }
    case 25: {  // MULTU
      const uint64_t product = uint64_t{R(Rs(w))} * R(Rt(w));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.HI = static_cast<uint32_t>(product >> 32);
      return true;
    }
    case 26:
      Divide(w);
      return true;
    case 27:
      DivideUnsigned(w);
      return true;
    case 32: {  // ADD
      int32_t sum;
      if (__builtin_add_overflow(S32(R(Rs(w))), S32(R(Rt(w))), &sum)) {
        Cop0::ArithmeticOverflow();
        return false;
      }
      R(Rd(w)) = static_cast<uint32_t>(sum);
      return true;
    }
    case 33:  // ADDU
      R(Rd(w)) = R(Rs(w)) + R(Rt(w));
      return true;
    case 34: {  // SUB
      int32_t difference;
      if (__builtin_sub_overflow(S32(R(Rs(w))), S32(R(Rt(w))), &difference)) {
        Cop0::ArithmeticOverflow();
        return false;
      }
      R(Rd(w)) = static_cast<uint32_t>(difference);
      return true;
    }
    case 35:  // SUBU
      R(Rd(w)) = R(Rs(w)) - R(Rt(w));
      return true;
    case 36:
      R(Rd(w)) = R(Rs(w)) & R(Rt(w));
      return true;
    case 37:
      R(Rd(w)) = R(Rs(w)) | R(Rt(w));
      return true;
    case 38:
      R(Rd(w)) = R(Rs(w)) ^ R(Rt(w));
      return true;
    case 39:
      R(Rd(w)) = ~(R(Rs(w)) | R(Rt(w)));
      return true;
    case 42:  // SLT
      R(Rd(w)) = S32(R(Rs(w))) < S32(R(Rt(w))) ? 1 : 0;
      return true;
    case 43:  // SLTU
      R(Rd(w)) = R(Rs(w)) < R(Rt(w)) ? 1 : 0;
      return true;
    case 52:  // TEQ
      if (R(Rs(w)) == R(Rt(w))) {
        Cop0::TrapException();
        return false;
      }
      return true;
    case 1:
    case 5:
    case 10:
    case 11:
    case 14:
    case 21:
    case 40:
    case 41:
    case 53:
    case 55:
    case 57:
    case 61:
      CpuReports::ReservedOpcode();
      return false;
    default:
      // SYSCALL, BREAK, the other traps and the 64-bit shifts and
      // arithmetic not executed here.
      CpuReports::UnhandledOpcode();
      return false;
  }
}

}  // namespace Cpu::Ops
