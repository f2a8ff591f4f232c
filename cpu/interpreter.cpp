#include "cpu/interpreter.h"

#include <cfenv>
#include <cstring>

#include "core/run_control.h"
#include "cpu/coprocessor_ops.h"
#include "cpu/debug_checks.h"
#include "cpu/interpreter_access.h"
#include "cpu/load_store_ops.h"
#include "cpu/regimm_ops.h"
#include "cpu/special_ops.h"

namespace Cpu {

using namespace Ops;

namespace {

// The checked loop's: the address of the instruction that ran last.
uint32_t executed = 0;

// One pass after its gate check: Random, the pending DMA slice, a due event,
// the count, then the instruction at PC. kChecked: the loop's checked
// variant (cpu/debug_checks.h). Always inlined, so each variant's loop
// makes no call per instruction.
template <bool kChecked>
[[gnu::always_inline]] inline void Execute(uint8_t* const mem) {
  uint32_t& random = cpu.COP0[Cop0Reg::Random];
  random = random == cpu.COP0[Cop0Reg::Wired] ? kRandomTop : random - 1;
  if (Events::passWorkPending) [[unlikely]] Events::passWork();
  if (Events::count >= Events::nextEventTime) [[unlikely]] Events::DeliverNextEvent();
  ++Events::count;

  const uint32_t pc = cpu.PC;
  if constexpr (kChecked) executed = pc;
  uint32_t w;
  std::memcpy(&w, mem + (pc & kPhysicalMask), 4);

  switch (Op(w)) {
    case 0:  // SPECIAL
      if (ExecuteSpecial(w)) cpu.PC += 4;
      break;
    case 1:  // REGIMM
      ExecuteRegimm(w);
      break;
    case 2: {  // J
      const uint32_t target = (pc & 0xF0000000) | ((w & 0x03FFFFFF) << 2);
      if (target == pc) {
        SkipIdleLoop();
      } else {
        TakeBranch(target);
      }
      break;
    }
    case 3: {  // JAL
      R(31) = pc + 8;
      TakeBranch((pc & 0xF0000000) | ((w & 0x03FFFFFF) << 2));
      break;
    }
    case 4:  // BEQ
      if (w == 0x1000FFFF) {
        SkipIdleLoop();  // BEQ R0, R0, -1
      } else {
        Branch(R(Rs(w)) == R(Rt(w)), w);
      }
      break;
    case 5:  // BNE
      Branch(R(Rs(w)) != R(Rt(w)), w);
      break;
    case 6:  // BLEZ
      Branch(S32(R(Rs(w))) <= 0, w);
      break;
    case 7:  // BGTZ
      Branch(S32(R(Rs(w))) > 0, w);
      break;
    case 8: {  // ADDI
      int32_t sum;
      if (__builtin_add_overflow(S32(R(Rs(w))), S32(SignImm(w)), &sum)) {
        Cop0::ArithmeticOverflow();
      } else {
        R(Rt(w)) = static_cast<uint32_t>(sum);
        cpu.PC += 4;
      }
      break;
    }
    case 9:  // ADDIU
      R(Rt(w)) = R(Rs(w)) + SignImm(w);
      cpu.PC += 4;
      break;
    case 10:  // SLTI
      R(Rt(w)) = S32(R(Rs(w))) < S32(SignImm(w)) ? 1 : 0;
      cpu.PC += 4;
      break;
    case 11:  // SLTIU
      R(Rt(w)) = R(Rs(w)) < SignImm(w) ? 1 : 0;
      cpu.PC += 4;
      break;
    case 12:  // ANDI
      R(Rt(w)) = R(Rs(w)) & ZeroImm(w);
      cpu.PC += 4;
      break;
    case 13:  // ORI
      R(Rt(w)) = R(Rs(w)) | ZeroImm(w);
      cpu.PC += 4;
      break;
    case 14:  // XORI
      R(Rt(w)) = R(Rs(w)) ^ ZeroImm(w);
      cpu.PC += 4;
      break;
    case 15:  // LUI
      R(Rt(w)) = w << 16;
      cpu.PC += 4;
      break;
    case 16:  // COP0
      if (ExecuteCop0(w)) cpu.PC += 4;
      break;
    case 17:  // COP1
      if (ExecuteCop1(w)) cpu.PC += 4;
      break;
    case 18:  // COP2
      CpuReports::UnknownCop2();
      break;
    case 19:  // COP3
    case 59:  // SWC3
      CpuReports::CoprocessorUnusable();
      break;
    case 20:  // BEQL
      BranchLikely(R(Rs(w)) == R(Rt(w)), w);
      break;
    case 21:  // BNEL
      BranchLikely(R(Rs(w)) != R(Rt(w)), w);
      break;
    case 22:  // BLEZL
      BranchLikely(S32(R(Rs(w))) <= 0, w);
      break;
    case 23:  // BGTZL
      BranchLikely(S32(R(Rs(w))) > 0, w);
      break;
    case 24: {  // DADDI
      int64_t sum;
      if (__builtin_add_overflow(static_cast<int64_t>(WideGpr(static_cast<int>(Rs(w)))),
                                 static_cast<int64_t>(static_cast<int16_t>(w)), &sum)) {
        Cop0::ArithmeticOverflow();
      } else {
        SetWide(Rt(w), static_cast<uint64_t>(sum));
        cpu.PC += 4;
      }
      break;
    }
    case 25:  // DADDIU
      SetWide(Rt(w), WideGpr(static_cast<int>(Rs(w))) +
                         static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(w))));
      cpu.PC += 4;
      break;
    case 28:
    case 29:
    case 30:
    case 31:
      CpuReports::ReservedOpcode();
      break;
    case 32:  // LB
      R(Rt(w)) = static_cast<uint32_t>(
          static_cast<int8_t>(LoadByte<kChecked>(mem, R(Rs(w)) + SignImm(w))));
      cpu.PC += 4;
      break;
    case 33:  // LH
      R(Rt(w)) = static_cast<uint32_t>(
          static_cast<int16_t>(LoadHalf<kChecked>(mem, R(Rs(w)) + SignImm(w))));
      cpu.PC += 4;
      break;
    case 34:  // LWL
      ExecuteLoadLeft<kChecked>(mem, w, false);
      cpu.PC += 4;
      break;
    case 35:  // LW
      R(Rt(w)) = LoadWord<kChecked>(mem, R(Rs(w)) + SignImm(w));
      cpu.PC += 4;
      break;
    case 36:  // LBU
      R(Rt(w)) = LoadByte<kChecked>(mem, R(Rs(w)) + SignImm(w));
      cpu.PC += 4;
      break;
    case 37:  // LHU
      R(Rt(w)) = LoadHalf<kChecked>(mem, R(Rs(w)) + SignImm(w));
      cpu.PC += 4;
      break;
    case 38:  // LWR
      ExecuteLoadLeft<kChecked>(mem, w, true);
      cpu.PC += 4;
      break;
    case 39:  // LWU
      SetWide(Rt(w), LoadWord<kChecked>(mem, R(Rs(w)) + SignImm(w)));
      cpu.PC += 4;
      break;
    case 40:  // SB
      StoreByte<kChecked>(mem, R(Rs(w)) + SignImm(w), R(Rt(w)));
      cpu.PC += 4;
      break;
    case 41:  // SH
      StoreHalf<kChecked>(mem, R(Rs(w)) + SignImm(w), R(Rt(w)));
      cpu.PC += 4;
      break;
    case 42:  // SWL
      ExecuteStoreLeft<kChecked>(mem, w, false);
      cpu.PC += 4;
      break;
    case 43:  // SW
      StoreWord<kChecked>(mem, R(Rs(w)) + SignImm(w), R(Rt(w)));
      cpu.PC += 4;
      break;
    case 46:  // SWR
      ExecuteStoreLeft<kChecked>(mem, w, true);
      cpu.PC += 4;
      break;
    case 47:  // CACHE
      cpu.PC += 4;
      break;
    case 49:  // LWC1
      cpu.FPR[Rt(w)] = LoadWord<kChecked>(mem, R(Rs(w)) + SignImm(w));
      cpu.PC += 4;
      break;
    case 53: {  // LDC1: the less significant word goes to the named register
      const uint64_t value = LoadDouble<kChecked>(mem, R(Rs(w)) + SignImm(w));
      cpu.FPR[Rt(w)] = static_cast<uint32_t>(value);
      cpu.FPR[Fpu::PairOf(static_cast<int>(Rt(w)))] = static_cast<uint32_t>(value >> 32);
      cpu.PC += 4;
      break;
    }
    case 55:  // LD
      SetWide(Rt(w), LoadDouble<kChecked>(mem, R(Rs(w)) + SignImm(w)));
      cpu.PC += 4;
      break;
    case 57:  // SWC1
      StoreWord<kChecked>(mem, R(Rs(w)) + SignImm(w), cpu.FPR[Rt(w)]);
      cpu.PC += 4;
      break;
    case 61: {  // SDC1
      const uint64_t value =
          (uint64_t{cpu.FPR[Fpu::PairOf(static_cast<int>(Rt(w)))]} << 32) | cpu.FPR[Rt(w)];
      StoreDouble<kChecked>(mem, R(Rs(w)) + SignImm(w), value);
      cpu.PC += 4;
      break;
    }
    case 63:  // SD
      StoreDouble<kChecked>(mem, R(Rs(w)) + SignImm(w), WideGpr(static_cast<int>(Rt(w))));
      cpu.PC += 4;
      break;
    default:
      // LDL, LDR, SDL, SDR, LL, LLD, SC, SCD, LWC2, LWC3, LDC2, SWC2, SDC2
      // and PREF.
      CpuReports::UnhandledOpcode();
      break;
  }
}

enum class Exit { Quit, OtherVariant };

// The loop of one variant. It leaves for the other variant only from its
// checkpoint, the one place where the debugger's checks change; the pass
// that the checkpoint let through is then the other variant's. Each
// variant is a function of its own, so neither weighs on the other's
// registers.
template <bool kChecked>
[[gnu::noinline]] Exit Loop(uint8_t* const mem) {
  for (;;) {
    cpu.GPR[0] = 0;
    if (cpu.delayState != 0 && --cpu.delayState == 0) cpu.PC = cpu.branchTarget;
    // The register breakpoint's stop comes at this boundary.
    if constexpr (kChecked) DebugChecks::AfterInstruction(executed);
    if (Machine::gate.Word() != 0) [[unlikely]] {
      if (!Machine::Checkpoint()) return Exit::Quit;
      if (DebugChecks::Wanted() != kChecked) return Exit::OtherVariant;
    }
    Execute<kChecked>(mem);
  }
}

}  // namespace

void RunCpu() {
  // The working rounding mode of the FPU; the caller's comes back on exit.
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TONEAREST);

  uint8_t* const mem = Memory::base;
  bool checked = DebugChecks::Wanted();
  while ((checked ? Loop<true>(mem) : Loop<false>(mem)) == Exit::OtherVariant) {
    checked = !checked;
    if (checked) {
      Execute<true>(mem);
    } else {
      Execute<false>(mem);
    }
  }
  std::fesetround(savedRounding);
}

}  // namespace Cpu
