// REGIMM: branches on the sign of a register, with and without link.
#pragma once

#include <cstdint>

#include "cpu/reports.h"
#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// REGIMM: false when PC must not advance by 4.
[[gnu::always_inline]] static inline void ExecuteRegimm(uint32_t w) {
  const int32_t value = S32(R(Rs(w)));
  switch (Rt(w)) {
    case 0:  // BLTZ
      Branch(value < 0, w);
      return;
    case 1:  // BGEZ
      Branch(value >= 0, w);
      return;
    case 2:  // BLTZL
      BranchLikely(value < 0, w);
      return;
    case 3:  // BGEZL
      BranchLikely(value >= 0, w);
      return;
    case 16:  // BLTZAL: links before the condition is read
      R(31) = cpu.PC + 8;
      Branch(S32(R(Rs(w))) < 0, w);
      return;
    case 17:  // BGEZAL
      R(31) = cpu.PC + 8;
      Branch(S32(R(Rs(w))) >= 0, w);
      return;
    case 18:  // BLTZALL
      R(31) = cpu.PC + 8;
      BranchLikely(S32(R(Rs(w))) < 0, w);
      return;
    case 19:  // BGEZALL
      R(31) = cpu.PC + 8;
      BranchLikely(S32(R(Rs(w))) >= 0, w);
      return;
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 15:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
      CpuReports::ReservedOpcode();
      return;
    default:  // the trap-immediate forms
      CpuReports::UnhandledOpcode();
      return;
  }
}

}  // namespace Cpu::Ops
