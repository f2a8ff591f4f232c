// Coprocessor instructions: COP0's moves, and the rest of COP0 handed on
// whole (the TLB, ERET and the words it reports); the FPU's moves, control
// register and branches, and its arithmetic formats (cpu/fpu.h); and the
// words that are reported instead of run.
#pragma once

#include <cstdint>

#include "cpu/cop0.h"
#include "cpu/decoder.h"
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

// --- the handlers ---------------------------------------------------------------------
// Fields: b rt, c rd (fs); imm the whole word for the ops handed on whole
// (cpu/decoder.h).

MORVANE_HANDLER(Mfc0) {
  R(e->b) = OutOfLine(x, [e] { return Cop0::ReadRegister(static_cast<int>(e->c)); });
  return Flow::kNext;
}
MORVANE_HANDLER(Mtc0) {
  OutOfLine(x, [e] { Cop0::WriteRegister(static_cast<int>(e->c), R(e->b)); });
  return Flow::kNext;
}
// False from ExecuteCop0: ERET has set PC, or the word was reported.
MORVANE_HANDLER(Cop0) {
  return OutOfLine(x, [e] { return ExecuteCop0(e->imm); }) ? Flow::kNext : Flow::kJumped;
}

MORVANE_HANDLER(Mfc1) {
  R(e->b) = cpu.FPR[e->c];
  return Flow::kNext;
}
MORVANE_HANDLER(Cfc1) {
  R(e->b) = cpu.FCR[e->c];
  return Flow::kNext;
}
MORVANE_HANDLER(Mtc1) {
  cpu.FPR[e->c] = R(e->b);
  return Flow::kNext;
}
// Only the control/status register can be written.
MORVANE_HANDLER(Ctc1) {
  cpu.FCR[31] = R(e->b);
  return Flow::kNext;
}

// BC1F, BC1T and their likely forms branch on the compare result.
static inline bool FpuCondition() { return (cpu.FCR[31] & Cpu::kFpuCondition) != 0; }

MORVANE_HANDLER(Bc1f) { return Branch(x, e, !FpuCondition()); }
MORVANE_HANDLER(Bc1t) { return Branch(x, e, FpuCondition()); }
MORVANE_HANDLER(Bc1fl) { return BranchLikely(x, e, !FpuCondition()); }
MORVANE_HANDLER(Bc1tl) { return BranchLikely(x, e, FpuCondition()); }

// The common arithmetic of the S and D formats. It never reports and never
// looks at PC or the count.
MORVANE_HANDLER(AddS) {
  Fpu::AddS(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(SubS) {
  Fpu::SubS(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(MulS) {
  Fpu::MulS(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(DivS) {
  Fpu::DivS(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(AddD) {
  Fpu::AddD(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(SubD) {
  Fpu::SubD(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(MulD) {
  Fpu::MulD(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(DivD) {
  Fpu::DivD(e->c, e->a, e->b);
  return Flow::kNext;
}
MORVANE_HANDLER(CompareS) {
  Fpu::CompareS(e->a, e->b, e->c);
  return Flow::kNext;
}
MORVANE_HANDLER(CompareD) {
  Fpu::CompareD(e->a, e->b, e->c);
  return Flow::kNext;
}
// MOV copies the bits, NaNs included; a double's two words are both read
// before either is written, as the pairs may overlap.
MORVANE_HANDLER(MovS) {
  cpu.FPR[e->c] = cpu.FPR[e->a];
  return Flow::kNext;
}
MORVANE_HANDLER(MovD) {
  const uint32_t lower = cpu.FPR[e->a];
  const uint32_t upper = cpu.FPR[Fpu::PairOf(e->a)];
  cpu.FPR[e->c] = lower;
  cpu.FPR[Fpu::PairOf(e->c)] = upper;
  return Flow::kNext;
}

// The rest of the arithmetic formats; false from them: reported, PC stays.
MORVANE_HANDLER(FpuS) {
  return OutOfLine(x, [e] { return Fpu::ExecuteS(e->imm); }) ? Flow::kNext : Flow::kJumped;
}
MORVANE_HANDLER(FpuD) {
  return OutOfLine(x, [e] { return Fpu::ExecuteD(e->imm); }) ? Flow::kNext : Flow::kJumped;
}
MORVANE_HANDLER(FpuW) {
  return OutOfLine(x, [e] { return Fpu::ExecuteW(e->imm); }) ? Flow::kNext : Flow::kJumped;
}
MORVANE_HANDLER(FpuL) {
  return OutOfLine(x, [e] { return Fpu::ExecuteL(e->imm); }) ? Flow::kNext : Flow::kJumped;
}

// Reported instead of run (cpu/reports.h): PC stays on the instruction, or
// goes back to its branch.
[[gnu::noinline]] static void Report(uint8_t kind) {
  switch (kind) {
    case Decoding::kReserved:
      CpuReports::ReservedOpcode();
      break;
    case Decoding::kCoprocessorUnusable:
      CpuReports::CoprocessorUnusable();
      break;
    case Decoding::kUnknownCop0:
      CpuReports::UnknownCop0();
      break;
    case Decoding::kUnknownCop1:
      CpuReports::UnknownCop1();
      break;
    case Decoding::kUnknownCop2:
      CpuReports::UnknownCop2();
      break;
    default:
      CpuReports::UnhandledOpcode();
      break;
  }
}

MORVANE_HANDLER(Report) {
  OutOfLine(x, [e] { Report(e->c); });
  return Flow::kJumped;
}

}  // namespace Cpu::Ops
