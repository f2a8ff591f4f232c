// Coprocessor instructions the loop hands on whole: COP0's TLB operations,
// ERET and the words it reports (its moves are decoded ops of their own),
// and the FPU's condition. The FPU's arithmetic formats are cpu/fpu.h's.
#pragma once

#include <cstdint>

#include "cpu/cop0.h"
#include "cpu/fpu.h"
#include "cpu/reports.h"
#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// --- coprocessors -------------------------------------------------------------------

// False when PC must stay on the instruction (it was reported).
static inline bool ExecuteCop0(uint32_t w) {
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

// BC1F, BC1T and their likely forms branch on the compare result.
static inline bool FpuCondition() { return (cpu.FCR[31] & Cpu::kFpuCondition) != 0; }

}  // namespace Cpu::Ops
