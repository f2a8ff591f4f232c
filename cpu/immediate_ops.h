// The operations with an immediate operand.
#pragma once

#include <cstdint>

#include "cpu/cop0.h"
#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// Fields: a rs, b rt, imm the immediate, already extended (cpu/decoder.h).

// ADDI traps on overflow, also with register 0 as its destination.
MORVANE_HANDLER(Addi) {
  int32_t sum;
  if (__builtin_add_overflow(S32(R(e->a)), S32(e->imm), &sum)) {
    OutOfLine(x, Cop0::ArithmeticOverflow);
    return Flow::kJumped;
  }
  SetGpr(e->b, static_cast<uint32_t>(sum));
  return Flow::kNext;
}
MORVANE_HANDLER(Addiu) {
  R(e->b) = R(e->a) + e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Slti) {
  R(e->b) = S32(R(e->a)) < S32(e->imm) ? 1 : 0;
  return Flow::kNext;
}
MORVANE_HANDLER(Sltiu) {
  R(e->b) = R(e->a) < e->imm ? 1 : 0;
  return Flow::kNext;
}
MORVANE_HANDLER(Andi) {
  R(e->b) = R(e->a) & e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Ori) {
  R(e->b) = R(e->a) | e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Xori) {
  R(e->b) = R(e->a) ^ e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Lui) {
  R(e->b) = e->imm;
  return Flow::kNext;
}
MORVANE_HANDLER(Daddi) {
  int64_t sum;
  if (__builtin_add_overflow(static_cast<int64_t>(WideGpr(static_cast<int>(e->a))),
                             static_cast<int64_t>(S32(e->imm)), &sum)) {
    OutOfLine(x, Cop0::ArithmeticOverflow);
    return Flow::kJumped;
  }
  SetWide(e->b, static_cast<uint64_t>(sum));
  return Flow::kNext;
}
MORVANE_HANDLER(Daddiu) {
  SetWide(e->b, WideGpr(static_cast<int>(e->a)) + static_cast<uint64_t>(int64_t{S32(e->imm)}));
  return Flow::kNext;
}

}  // namespace Cpu::Ops
