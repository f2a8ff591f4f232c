// Coprocessor 0 and 1 instructions: COP0 moves, the TLB and ERET; FPU moves,
// control registers, branches on the FPU condition and the arithmetic formats.
#pragma once

#include <cstdint>

#include "cpu/cop0.h"
#include "cpu/fpu.h"
#include "cpu/reports.h"
#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// --- coprocessors -------------------------------------------------------------------

// False when PC must stay on the instruction (it was reported).
[[gnu::always_inline]] static inline bool ExecuteCop0(uint32_t w) {
  switch (Rs(w)) {
    case 0:  // MFC0
      R(Rt(w)) = Cop0::ReadRegister(static_cast<int>(Rd(w)));
      return true;
    case 4:  // MTC0
      Cop0::WriteRegister(static_cast<int>(Rd(w)), R(Rt(w)));
      return true;
    case 1:  // DMFC0
    case 2:  // CFC0
    case 5:  // DMTC0
    case 6:  // CTC0
      CpuReports::UnhandledOpcode();
      return false;
    case 16:
      switch (Funct(w)) {
        case 1:
          Cop0::TlbRead();
          return true;
        case 2:
          Cop0::TlbWriteIndexed();
          return true;
        case 6:  // TLBWR
          CpuReports::UnhandledOpcode();
          return false;
        case 8:
          Cop0::TlbProbe();
          return true;
        case 24:
          Cop0::ReturnFromException();
          return false;  // ERET has set PC itself
        default:
          CpuReports::UnknownCop0();
          return false;
      }
    default:
      CpuReports::UnknownCop0();
      return false;
  }
}

// Returns false when PC must not advance by 4 (reported, or a branch that
// has set PC itself).
[[gnu::always_inline]] static inline bool ExecuteCop1(uint32_t w) {
  switch (Rs(w)) {
    case 0:  // MFC1
      R(Rt(w)) = cpu.FPR[Rd(w)];
      return true;
    case 2:  // CFC1
      R(Rt(w)) = cpu.FCR[Rd(w)];
      return true;
    case 4:  // MTC1
      cpu.FPR[Rd(w)] = R(Rt(w));
      return true;
    case 6:  // CTC1: only the control/status register can be written
      if (Rd(w) == 31) cpu.FCR[31] = R(Rt(w));
      return true;
    case 8: {  // BC1F, BC1T, BC1FL, BC1TL
      const bool condition = (cpu.FCR[31] & Cpu::kFpuCondition) != 0;
      switch ((w >> 16) & 3) {
        case 0:
          Branch(!condition, w);
          break;
        case 1:
          Branch(condition, w);
          break;
        case 2:
          BranchLikely(!condition, w);
          break;
        default:
          BranchLikely(condition, w);
          break;
      }
      return false;
    }
    case 16:
      return Fpu::ExecuteS(w);
    case 17:
      return Fpu::ExecuteD(w);
    case 20:
      return Fpu::ExecuteW(w);
    case 21:
      return Fpu::ExecuteL(w);
    default:
      CpuReports::UnknownCop1();
      return false;
  }
}

}  // namespace Cpu::Ops
