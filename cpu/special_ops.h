// SPECIAL: register arithmetic, shifts, jumps through registers, multiply and
// divide, traps and the 64-bit operations on HI, LO and the wide registers.
#pragma once

#include <cstdint>

#include "cpu/cop0.h"
#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// --- divisions ------------------------------------------------------------------------

static inline void Divide(uint32_t rs, uint32_t rt) {
  // Signed 32-bit division. A zero divisor and INT32_MIN / -1 are handled first because both are
  // undefined behaviour in C++ division; a zero divisor leaves the dividend in LO and 0 in HI.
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
    // C++ division truncates toward zero, so the remainder takes the dividend's sign: -7 / 2 gives
    // LO -3 (0xFFFFFFFD) and HI -1.
    cpu.LO = static_cast<uint32_t>(n / d);
    cpu.HI = static_cast<uint32_t>(n % d);
  }
}

// Unsigned 32-bit division: 10 / 3 gives LO 3 and HI 1; a zero divisor gives LO n and HI 0, as in
// the signed case.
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
  // Only the dividend uses the 64-bit register view; the divisor is the low 32 bits of rt.
  const uint64_t n = WideGpr(static_cast<int>(rs));
  const uint32_t d = R(rt);
  uint32_t quotient, remainder;
  // With a zero divisor, the dividend's two halves land in LO and HI, and both upper halves are
  // cleared.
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
    // INT64_MIN / -1 overflows int64_t, so it is caught before the division and gives 0 in both LO
    // and HI.
    if (sn == INT64_MIN && sd == -1) {
      quotient = 0;
      remainder = 0;
    } else {
      // Truncation keeps the low word: 0x100000005 / 1 leaves LO 5.
      quotient = static_cast<uint32_t>(sn / sd);
      remainder = static_cast<uint32_t>(sn % sd);
    }
  } else {
    quotient = static_cast<uint32_t>(n / d);
    remainder = static_cast<uint32_t>(n % d);
  }
  // Upper halves are always cleared here, so MFHI and MFLO then read zero-extended 32-bit values.
  cpu.LO = quotient;
  cpu.LOUpper = 0;
  cpu.HI = remainder;
  cpu.HIUpper = 0;
}

// --- the handlers ---------------------------------------------------------------------
// Fields: a rs, b rt, c rd, imm the shift amount (cpu/decoder.h).

MORVANE_HANDLER(Nop) { return Flow::kNext; }

MORVANE_HANDLER(Sll) {
  R(e->c) = R(e->b) << e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Srl) {
  R(e->c) = R(e->b) >> e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Sra) {
  R(e->c) = static_cast<uint32_t>(S32(R(e->b)) >> e->imm);
  return Flow::kNext;
}
MORVANE_HANDLER(Sllv) {
  // Masking the shift count to 0..31 keeps the shift defined for a 32-bit value; a count of 35
  // shifts by 3.
  R(e->c) = R(e->b) << (R(e->a) & 31);
  return Flow::kNext;
}
MORVANE_HANDLER(Srlv) {
  R(e->c) = R(e->b) >> (R(e->a) & 31);
  return Flow::kNext;
}
MORVANE_HANDLER(Srav) {
  R(e->c) = static_cast<uint32_t>(S32(R(e->b)) >> (R(e->a) & 31));
  return Flow::kNext;
}

// Jump only records x.target and returns kBranch, so the loop runs the delay slot before PC
// reaches the target.
MORVANE_HANDLER(Jr) { return Jump(x, R(e->a)); }
// Always links into RA, before the target is read.
MORVANE_HANDLER(Jalr) {
  R(31) = x.pc + 8;
  return Jump(x, R(e->a));
}

MORVANE_HANDLER(Mfhi) {
  // SetWide drops the write when rd is 0, so both halves of register 0 stay zero.
  SetWide(e->c, (uint64_t{cpu.HIUpper} << 32) | cpu.HI);
  return Flow::kNext;
}
MORVANE_HANDLER(Mthi) {
  // Both halves are copied from rs, so a later MFHI returns rs's full 64-bit value.
  cpu.HI = R(e->a);
  cpu.HIUpper = cpu.GPRUpper[e->a];
  return Flow::kNext;
}
MORVANE_HANDLER(Mflo) {
  SetWide(e->c, (uint64_t{cpu.LOUpper} << 32) | cpu.LO);
  return Flow::kNext;
}
MORVANE_HANDLER(Mtlo) {
  cpu.LO = R(e->a);
  cpu.LOUpper = cpu.GPRUpper[e->a];
  return Flow::kNext;
}

MORVANE_HANDLER(Dmultu) {
  // The operands are the low words of rs and rt; the whole product goes to LO's two halves, and HI
  // is cleared.
  const uint64_t product = uint64_t{R(e->a)} * R(e->b);
  cpu.LO = static_cast<uint32_t>(product);
  cpu.LOUpper = static_cast<uint32_t>(product >> 32);
  cpu.HI = 0;
  cpu.HIUpper = 0;
  return Flow::kNext;
}
MORVANE_HANDLER(Ddiv) {
  DivideWide(e->a, e->b, true);
  return Flow::kNext;
}
MORVANE_HANDLER(Ddivu) {
  DivideWide(e->a, e->b, false);
  return Flow::kNext;
}
MORVANE_HANDLER(Dsll32) {
  // The shift is done in 32 bits before the move up, so bits past bit 31 are lost: 0xF0000001
  // shifted by 4 gives upper 0x00000010 and lower 0.
  SetWide(e->c, uint64_t{R(e->b) << e->imm} << 32);
  return Flow::kNext;
}
MORVANE_HANDLER(Dsrl32) {
  SetWide(e->c, cpu.GPRUpper[e->b] >> e->imm);
  return Flow::kNext;
}
MORVANE_HANDLER(Dsra32) {
  const int32_t upper = S32(cpu.GPRUpper[e->b]);
  // The shifted upper half becomes the low word, and the upper word is filled with the sign: upper
  // 0x80000000 shifted by 0 gives 0xFFFFFFFF80000000.
  const uint32_t lower = static_cast<uint32_t>(upper >> e->imm);
  const uint32_t sign = upper < 0 ? 0xFFFFFFFF : 0;
  SetWide(e->c, (uint64_t{sign} << 32) | lower);
  return Flow::kNext;
}

MORVANE_HANDLER(Mult) {
  const int64_t product = int64_t{S32(R(e->a))} * S32(R(e->b));
  cpu.LO = static_cast<uint32_t>(product);
  // The cast to unsigned before the shift takes the top word of a negative product: -1 * 1 gives
  // LO and HI both 0xFFFFFFFF.
  cpu.HI = static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32);
  return Flow::kNext;
}
MORVANE_HANDLER(Multu) {
  const uint64_t product = uint64_t{R(e->a)} * R(e->b);
  cpu.LO = static_cast<uint32_t>(product);
  cpu.HI = static_cast<uint32_t>(product >> 32);
  return Flow::kNext;
}
MORVANE_HANDLER(Div) {
  Divide(e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(Divu) {
  DivideUnsigned(e->a, e->b);
  return Flow::kNext;
}

// ADD and SUB trap on overflow, also with register 0 as their destination.
MORVANE_HANDLER(Add) {
  int32_t sum;
  // On overflow (0x7FFFFFFF + 1), the destination is left untouched. The exception runs with PC
  // and the count put back by OutOfLine, and kJumped makes the loop look up the new PC.
  if (__builtin_add_overflow(S32(R(e->a)), S32(R(e->b)), &sum)) {
    OutOfLine(x, Cop0::ArithmeticOverflow);
    return Flow::kJumped;
  }
  SetGpr(e->c, static_cast<uint32_t>(sum));
  return Flow::kNext;
}
MORVANE_HANDLER(Addu) {
  R(e->c) = R(e->a) + R(e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(Sub) {
  int32_t difference;
  if (__builtin_sub_overflow(S32(R(e->a)), S32(R(e->b)), &difference)) {
    OutOfLine(x, Cop0::ArithmeticOverflow);
    return Flow::kJumped;
  }
  SetGpr(e->c, static_cast<uint32_t>(difference));
  return Flow::kNext;
}
MORVANE_HANDLER(Subu) {
  R(e->c) = R(e->a) - R(e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(And) {
  R(e->c) = R(e->a) & R(e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(Or) {
  R(e->c) = R(e->a) | R(e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(Xor) {
  R(e->c) = R(e->a) ^ R(e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(Nor) {
  R(e->c) = ~(R(e->a) | R(e->b));
  return Flow::kNext;
}
MORVANE_HANDLER(Slt) {
  // This is a signed comparison: -1 < 1 gives 1 here, while SLTU sees 0xFFFFFFFF and gives 0.
  R(e->c) = S32(R(e->a)) < S32(R(e->b)) ? 1 : 0;
  return Flow::kNext;
}
MORVANE_HANDLER(Sltu) {
  R(e->c) = R(e->a) < R(e->b) ? 1 : 0;
  return Flow::kNext;
}
MORVANE_HANDLER(Teq) {
  // TEQ traps only when rs equals rt; otherwise execution goes on to the next word.
  if (R(e->a) != R(e->b)) return Flow::kNext;
  OutOfLine(x, Cop0::TrapException);
  return Flow::kJumped;
}

}  // namespace Cpu::Ops
