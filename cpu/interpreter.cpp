#include "cpu/interpreter.h"

#include <cfenv>
#include <cstring>

#include "core/code_cache.h"
#include "core/run_control.h"
#include "cpu/coprocessor_ops.h"
#include "cpu/debug_checks.h"
#include "cpu/decoder.h"
#include "cpu/interpreter_access.h"
#include "cpu/load_store_ops.h"
#include "cpu/special_ops.h"

// How the loop runs.
//
// A pass of the loop is one instruction: the count goes up by one and the
// instruction at PC runs, after the duties that fall between instructions
// (a stop at the run gate, a slice of the cartridge DMA, a due event). Most
// passes have none of those, so the loop's fast path does one compare per
// pass, count >= Events::threshold, and only when it holds runs a full
// pass, which looks at each duty in turn (core/scheduler.h). Random is not
// counted on every pass but worked out when read (cpu/cop0.h), and
// register 0 is zero by construction (cpu/decoder.h).
//
// Instructions run from their decoded entries (core/code_cache.h): the loop
// holds the entry of the instruction at PC and steps to the next entry as
// PC steps on, and looks an entry up only when PC jumps.
//
// A taken branch's delay slot is the next pass. The fast path runs it from
// the branch's own code, with the slot's pass's compare first, and then
// goes on at the target; when the compare sends the slot to a full pass,
// the branch leaves the state every pass boundary has had: delayState 1,
// PC on the slot, branchTarget set, and the full pass runs the slot and
// moves on to the target after it (PostStep), as the loop always did at the
// top of the next pass. Full passes and the checked loop run one
// instruction at a time that way.

namespace Cpu {

using namespace Ops;
using CodeCache::Entry;
using namespace Decoding;

namespace {

// The checked loop's: the address of the instruction that ran last.
uint32_t executed = 0;

// Code outside the cached memory, or at a PC that is not word-aligned, is
// decoded into this entry each time it runs; two page ends follow it.
Entry uncached[3] = {{kNotDecoded, 0, 0, 0, 0},
                     {kPageEnd, 0, 0, 0, 0},
                     {kPageEnd, 0, 0, 0, 0}};

[[gnu::noinline]] Entry* LookupSlow(uint32_t pc) {
  const uint32_t p = pc & kPhysicalMask;
  if ((p & 3) == 0) {
    if (Entry* page = CodeCache::OpenPage(p)) return page + ((p >> 2) & (CodeCache::kPageWords - 1));
  }
  uncached[0].op = kNotDecoded;
  return &uncached[0];
}

// The entry of the instruction at pc.
inline Entry* Lookup(uint32_t pc) {
  const uint32_t p = pc & kPhysicalMask;
  Entry* const page = CodeCache::pages[p >> CodeCache::kPageShift];
  if (page == nullptr || (p & 3) != 0) [[unlikely]] return LookupSlow(pc);
  return page + ((p >> 2) & (CodeCache::kPageWords - 1));
}

// The entry of the instruction at pc is filled from the word there,
// fetched as it always was.
[[gnu::noinline]] void DecodeAt(uint8_t* const mem, uint32_t pc, Entry* e) {
  const uint32_t p = pc & kPhysicalMask;
  uint32_t w;
  std::memcpy(&w, mem + p, 4);
  *e = Decode(w, p, /*inPage=*/e != &uncached[0]);
}

// After a pass: what the loop always did at the top of the next one. The
// pass that took a branch leaves its delay slot to the next pass, which
// must be a full one (the fast path runs a slot only from its branch); the
// pass that ran a delay slot goes on at the branch's target.
inline Entry* PostStep(Live& x, Entry* next) {
  if (cpu.delayState == 0) [[likely]] return next;
  if (--cpu.delayState != 0) {
    Events::RequestFullPass();
    return next;
  }
  x.pc = cpu.branchTarget;
  return Lookup(x.pc);
}

// An instruction that is reported instead of run (cpu/reports.h).
[[gnu::noinline]] void Report(uint8_t kind) {
  switch (kind) {
    case kReserved:
      CpuReports::ReservedOpcode();
      break;
    case kCoprocessorUnusable:
      CpuReports::CoprocessorUnusable();
      break;
    case kUnknownCop0:
      CpuReports::UnknownCop0();
      break;
    case kUnknownCop1:
      CpuReports::UnknownCop1();
      break;
    case kUnknownCop2:
      CpuReports::UnknownCop2();
      break;
    default:
      CpuReports::UnhandledOpcode();
      break;
  }
}

// Inline: the fast path, which runs a taken branch's delay slot itself.
// Single: exactly one instruction; a taken branch leaves its slot pending.
enum class Mode { Inline, Single };

// Runs the instruction of entry e (the one at x.pc) and returns the entry
// of the instruction at x.pc after it. kChecked: the loop's checked variant
// (cpu/debug_checks.h). Always inlined, so the loop makes no call for an
// instruction that needs none. The fields are read where they are used, so
// an instruction loads only its own.
template <bool kChecked, Mode kMode>
[[gnu::always_inline]] inline Entry* Execute(uint8_t* const mem, Live& x, Entry* e) {
  uint32_t target;
dispatch:
  switch (e->op) {
    case kNotDecoded:
      DecodeAt(mem, x.pc, e);
      goto dispatch;
    case kPageEnd:
      e = Lookup(x.pc);
      goto dispatch;
    case kNop:
      break;

    // --- SPECIAL ---------------------------------------------------------------------
    case kSll:
      R(e->c) = R(e->b) << e->imm;
      break;
    case kSrl:
      R(e->c) = R(e->b) >> e->imm;
      break;
    case kSra:
      R(e->c) = static_cast<uint32_t>(S32(R(e->b)) >> e->imm);
      break;
    case kSllv:
      R(e->c) = R(e->b) << (R(e->a) & 31);
      break;
    case kSrlv:
      R(e->c) = R(e->b) >> (R(e->a) & 31);
      break;
    case kSrav:
      R(e->c) = static_cast<uint32_t>(S32(R(e->b)) >> (R(e->a) & 31));
      break;
    case kJr:
      target = R(e->a);
      goto taken;
    case kJalr:  // always links into RA, before the target is read
      R(31) = x.pc + 8;
      target = R(e->a);
      goto taken;
    case kMfhi:
      SetWide(e->c, (uint64_t{cpu.HIUpper} << 32) | cpu.HI);
      break;
    case kMthi:
      cpu.HI = R(e->a);
      cpu.HIUpper = cpu.GPRUpper[e->a];
      break;
    case kMflo:
      SetWide(e->c, (uint64_t{cpu.LOUpper} << 32) | cpu.LO);
      break;
    case kMtlo:
      cpu.LO = R(e->a);
      cpu.LOUpper = cpu.GPRUpper[e->a];
      break;
    case kDmultu: {
      const uint64_t product = uint64_t{R(e->a)} * R(e->b);
      cpu.LO = static_cast<uint32_t>(product);
      cpu.LOUpper = static_cast<uint32_t>(product >> 32);
      cpu.HI = 0;
      cpu.HIUpper = 0;
      break;
    }
    case kDdiv:
      DivideWide(e->a, e->b, true);
      break;
    case kDdivu:
      DivideWide(e->a, e->b, false);
      break;
    case kDsll32:
      SetWide(e->c, uint64_t{R(e->b) << e->imm} << 32);
      break;
    case kDsrl32:
      SetWide(e->c, cpu.GPRUpper[e->b] >> e->imm);
      break;
    case kDsra32: {
      const int32_t upper = S32(cpu.GPRUpper[e->b]);
      const uint32_t lower = static_cast<uint32_t>(upper >> e->imm);
      const uint32_t sign = upper < 0 ? 0xFFFFFFFF : 0;
      SetWide(e->c, (uint64_t{sign} << 32) | lower);
      break;
    }
    case kMult: {
      const int64_t product = int64_t{S32(R(e->a))} * S32(R(e->b));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.HI = static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32);
      break;
    }
    case kMultu: {
      const uint64_t product = uint64_t{R(e->a)} * R(e->b);
      cpu.LO = static_cast<uint32_t>(product);
      cpu.HI = static_cast<uint32_t>(product >> 32);
      break;
    }
    case kDiv:
      Divide(e->a, e->b);
      break;
    case kDivu:
      DivideUnsigned(e->a, e->b);
      break;
    case kAdd: {
      int32_t sum;
      if (__builtin_add_overflow(S32(R(e->a)), S32(R(e->b)), &sum)) {
        OutOfLine(x, Cop0::ArithmeticOverflow);
        return Lookup(x.pc);
      }
      SetGpr(e->c, static_cast<uint32_t>(sum));
      break;
    }
    case kAddu:
      R(e->c) = R(e->a) + R(e->b);
      break;
    case kSub: {
      int32_t difference;
      if (__builtin_sub_overflow(S32(R(e->a)), S32(R(e->b)), &difference)) {
        OutOfLine(x, Cop0::ArithmeticOverflow);
        return Lookup(x.pc);
      }
      SetGpr(e->c, static_cast<uint32_t>(difference));
      break;
    }
    case kSubu:
      R(e->c) = R(e->a) - R(e->b);
      break;
    case kAnd:
      R(e->c) = R(e->a) & R(e->b);
      break;
    case kOr:
      R(e->c) = R(e->a) | R(e->b);
      break;
    case kXor:
      R(e->c) = R(e->a) ^ R(e->b);
      break;
    case kNor:
      R(e->c) = ~(R(e->a) | R(e->b));
      break;
    case kSlt:
      R(e->c) = S32(R(e->a)) < S32(R(e->b)) ? 1 : 0;
      break;
    case kSltu:
      R(e->c) = R(e->a) < R(e->b) ? 1 : 0;
      break;
    case kTeq:
      if (R(e->a) == R(e->b)) {
        OutOfLine(x, Cop0::TrapException);
        return Lookup(x.pc);
      }
      break;

    // --- REGIMM: the link forms link before the condition is read ---------------------
    case kBltz:
      if (S32(R(e->a)) < 0) goto branch;
      break;
    case kBgez:
      if (S32(R(e->a)) >= 0) goto branch;
      break;
    case kBltzl:
      if (S32(R(e->a)) < 0) goto branch;
      goto skipSlot;
    case kBgezl:
      if (S32(R(e->a)) >= 0) goto branch;
      goto skipSlot;
    case kBltzal:
      R(31) = x.pc + 8;
      if (S32(R(e->a)) < 0) goto branch;
      break;
    case kBgezal:
      R(31) = x.pc + 8;
      if (S32(R(e->a)) >= 0) goto branch;
      break;
    case kBltzall:
      R(31) = x.pc + 8;
      if (S32(R(e->a)) < 0) goto branch;
      goto skipSlot;
    case kBgezall:
      R(31) = x.pc + 8;
      if (S32(R(e->a)) >= 0) goto branch;
      goto skipSlot;

    // --- jumps and branches ---------------------------------------------------------------
    case kJ:
      target = (x.pc & 0xF0000000) | e->imm;
      goto taken;
    case kJal:
      R(31) = x.pc + 8;
      target = (x.pc & 0xF0000000) | e->imm;
      goto taken;
    case kIdle:
      OutOfLine(x, SkipIdleLoop);
      return e;
    case kBeq:
      if (R(e->a) == R(e->b)) goto branch;
      break;
    case kBne:
      if (R(e->a) != R(e->b)) goto branch;
      break;
    case kBlez:
      if (S32(R(e->a)) <= 0) goto branch;
      break;
    case kBgtz:
      if (S32(R(e->a)) > 0) goto branch;
      break;
    case kBeql:
      if (R(e->a) == R(e->b)) goto branch;
      goto skipSlot;
    case kBnel:
      if (R(e->a) != R(e->b)) goto branch;
      goto skipSlot;
    case kBlezl:
      if (S32(R(e->a)) <= 0) goto branch;
      goto skipSlot;
    case kBgtzl:
      if (S32(R(e->a)) > 0) goto branch;
      goto skipSlot;

    // --- immediates -------------------------------------------------------------------------
    case kAddi: {
      int32_t sum;
      if (__builtin_add_overflow(S32(R(e->a)), S32(e->imm), &sum)) {
        OutOfLine(x, Cop0::ArithmeticOverflow);
        return Lookup(x.pc);
      }
      SetGpr(e->b, static_cast<uint32_t>(sum));
      break;
    }
    case kAddiu:
      R(e->b) = R(e->a) + e->imm;
      break;
    case kSlti:
      R(e->b) = S32(R(e->a)) < S32(e->imm) ? 1 : 0;
      break;
    case kSltiu:
      R(e->b) = R(e->a) < e->imm ? 1 : 0;
      break;
    case kAndi:
      R(e->b) = R(e->a) & e->imm;
      break;
    case kOri:
      R(e->b) = R(e->a) | e->imm;
      break;
    case kXori:
      R(e->b) = R(e->a) ^ e->imm;
      break;
    case kLui:
      R(e->b) = e->imm;
      break;
    case kDaddi: {
      int64_t sum;
      if (__builtin_add_overflow(static_cast<int64_t>(WideGpr(static_cast<int>(e->a))),
                                 static_cast<int64_t>(S32(e->imm)), &sum)) {
        OutOfLine(x, Cop0::ArithmeticOverflow);
        return Lookup(x.pc);
      }
      SetWide(e->b, static_cast<uint64_t>(sum));
      break;
    }
    case kDaddiu:
      SetWide(e->b, WideGpr(static_cast<int>(e->a)) + static_cast<uint64_t>(int64_t{S32(e->imm)}));
      break;

    // --- loads and stores ---------------------------------------------------------------
    case kLb:
      R(e->b) = static_cast<uint32_t>(static_cast<int8_t>(LoadByte<kChecked>(mem, x, R(e->a) + e->imm)));
      break;
    case kLh:
      R(e->b) = static_cast<uint32_t>(static_cast<int16_t>(LoadHalf<kChecked>(mem, x, R(e->a) + e->imm)));
      break;
    case kLwl:
      R(e->b) = LoadLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), false);
      break;
    case kLw:
      R(e->b) = LoadWord<kChecked>(mem, x, R(e->a) + e->imm);
      break;
    case kLbu:
      R(e->b) = LoadByte<kChecked>(mem, x, R(e->a) + e->imm);
      break;
    case kLhu:
      R(e->b) = LoadHalf<kChecked>(mem, x, R(e->a) + e->imm);
      break;
    case kLwr:
      R(e->b) = LoadLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), true);
      break;
    case kLwu:
      SetWide(e->b, LoadWord<kChecked>(mem, x, R(e->a) + e->imm));
      break;
    case kLd:
      SetWide(e->b, LoadDouble<kChecked>(mem, x, R(e->a) + e->imm));
      break;
    case kLoadToZero: {
      // The load is made for what reading the address does; the value goes
      // nowhere.
      const uint32_t address = R(e->a) + e->imm;
      switch (e->b) {
        case 32:
        case 36:
          LoadByte<kChecked>(mem, x, address);
          break;
        case 33:
        case 37:
          LoadHalf<kChecked>(mem, x, address);
          break;
        case 34:
        case 38:
          LoadLeft<kChecked>(mem, x, address, 0, e->b == 38);
          break;
        case 55:
          LoadDouble<kChecked>(mem, x, address);
          break;
        default:  // LW, LWU
          LoadWord<kChecked>(mem, x, address);
          break;
      }
      break;
    }
    case kSb:
      StoreByte<kChecked>(mem, x, R(e->a) + e->imm, R(e->b));
      break;
    case kSh:
      StoreHalf<kChecked>(mem, x, R(e->a) + e->imm, R(e->b));
      break;
    case kSwl:
      StoreLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), false);
      break;
    case kSw:
      StoreWord<kChecked>(mem, x, R(e->a) + e->imm, R(e->b));
      break;
    case kSwr:
      StoreLeft<kChecked>(mem, x, R(e->a) + e->imm, R(e->b), true);
      break;
    case kSd:
      StoreDouble<kChecked>(mem, x, R(e->a) + e->imm, WideGpr(static_cast<int>(e->b)));
      break;
    case kLwc1:
      cpu.FPR[e->b] = LoadWord<kChecked>(mem, x, R(e->a) + e->imm);
      break;
    case kLdc1: {  // the less significant word goes to the named register
      const uint64_t value = LoadDouble<kChecked>(mem, x, R(e->a) + e->imm);
      cpu.FPR[e->b] = static_cast<uint32_t>(value);
      cpu.FPR[e->c] = static_cast<uint32_t>(value >> 32);
      break;
    }
    case kSwc1:
      StoreWord<kChecked>(mem, x, R(e->a) + e->imm, cpu.FPR[e->b]);
      break;
    case kSdc1:
      StoreDouble<kChecked>(mem, x, R(e->a) + e->imm, (uint64_t{cpu.FPR[e->c]} << 32) | cpu.FPR[e->b]);
      break;

    // --- coprocessors ---------------------------------------------------------------------
    case kMfc0:
      R(e->b) = OutOfLine(x, [e] { return Cop0::ReadRegister(static_cast<int>(e->c)); });
      break;
    case kMtc0:
      OutOfLine(x, [e] { Cop0::WriteRegister(static_cast<int>(e->c), R(e->b)); });
      x.pc += 4;
      return Lookup(x.pc);
    case kCop0:
      if (OutOfLine(x, [e] { return ExecuteCop0(e->imm); })) x.pc += 4;
      return Lookup(x.pc);
    case kMfc1:
      R(e->b) = cpu.FPR[e->c];
      break;
    case kCfc1:
      R(e->b) = cpu.FCR[e->c];
      break;
    case kMtc1:
      cpu.FPR[e->c] = R(e->b);
      break;
    case kCtc1:
      cpu.FCR[31] = R(e->b);
      break;
    case kBc1f:
      if (!FpuCondition()) goto branch;
      break;
    case kBc1t:
      if (FpuCondition()) goto branch;
      break;
    case kBc1fl:
      if (!FpuCondition()) goto branch;
      goto skipSlot;
    case kBc1tl:
      if (FpuCondition()) goto branch;
      goto skipSlot;
    case kFpuS:
      if (!OutOfLine(x, [e] { return Fpu::ExecuteS(e->imm); })) return Lookup(x.pc);
      break;
    case kFpuD:
      if (!OutOfLine(x, [e] { return Fpu::ExecuteD(e->imm); })) return Lookup(x.pc);
      break;
    case kFpuW:
      if (!OutOfLine(x, [e] { return Fpu::ExecuteW(e->imm); })) return Lookup(x.pc);
      break;
    case kFpuL:
      if (!OutOfLine(x, [e] { return Fpu::ExecuteL(e->imm); })) return Lookup(x.pc);
      break;

    // --- reports: PC stays on the instruction (or goes back to its branch) ------------
    case kReport:
      OutOfLine(x, [e] { Report(e->c); });
      return Lookup(x.pc);
    // Every entry holds one of the ops above. Naming the rest of the byte's
    // values spares the jump its bounds check.
    case kOpCount ... 255:
      __builtin_unreachable();
  }
  // The instruction after this one.
  x.pc += 4;
  return e + 1;

skipSlot:
  // A branch-likely not taken passes over its delay slot.
  x.pc += 8;
  return e + 2;

branch:
  target = x.pc + e->imm;
taken:
  if constexpr (kMode == Mode::Single) {
    cpu.branchTarget = target;
    cpu.delayState = kBranchTaken;
    x.pc += 4;
    return e + 1;
  } else {
    // The branch's pass ends here, and its delay slot's begins: the
    // compare of a pass, then the slot, then the target. Only a slot left
    // to a full pass needs branchTarget.
    const uint32_t branchPc = x.pc;
    x.pc += 4;
    cpu.delayState = kInDelaySlot;
    if (x.count >= Events::threshold.load(std::memory_order_relaxed)) [[unlikely]] {
      cpu.branchTarget = target;
      return e + 1;
    }
    ++x.count;
    Entry* const next = Execute<kChecked, Mode::Single>(mem, x, e + 1);
    // An exception or a report in the slot, or a branch there (which left
    // its own slot to a full pass): as a full pass would go on.
    if (cpu.delayState != kInDelaySlot) [[unlikely]] return PostStep(x, next);
    cpu.delayState = 0;
    x.pc = target;
    if (e->c == kSamePage) return e + (static_cast<int32_t>(target - branchPc) >> 2);
    return Lookup(target);
  }
}

enum class Exit { Continue, Quit, OtherVariant };

// A full pass found the gate word non-zero: Random is held while the
// machine may be looked at, then the checkpoint runs posted work and parks.
template <bool kChecked>
[[gnu::noinline]] Exit AtCheckpoint() {
  Cop0::HoldRandom();
  if (!Machine::Checkpoint()) return Exit::Quit;
  // Whatever wrote register 0 meanwhile (a loaded state, the debugger)
  // does not reach the program.
  cpu.GPR[0] = 0;
  Cop0::ResumeRandom();
  if (DebugChecks::Wanted() != kChecked) return Exit::OtherVariant;
  return Exit::Continue;
}

// The rest of a full pass, after its gate check: the pending DMA slice, a
// due event, the count, then the instruction at PC, alone.
template <bool kChecked>
[[gnu::noinline]] Entry* FullPass(uint8_t* const mem) {
  if (Events::passWorkPending) Events::passWork();
  if (Events::count >= Events::nextEventTime) Events::DeliverNextEvent();
  Events::RefreshThreshold();
  ++Events::count;
  if constexpr (kChecked) executed = cpu.PC;
  Live x;
  x.Take();
  Entry* const next = PostStep(x, Execute<kChecked, Mode::Single>(mem, x, Lookup(x.pc)));
  x.Give();
  return next;
}

// The plain variant: fast passes until the threshold is reached.
[[gnu::noinline]] Exit FastLoop(uint8_t* const mem) {
  Live x;
  x.Take();
  Entry* e = Lookup(x.pc);
  for (;;) {
    if (x.count >= Events::threshold.load(std::memory_order_relaxed)) [[unlikely]] {
      x.Give();
      Events::fullPassWanted = false;
      if (Machine::gate.Word() != 0) {
        const Exit exit = AtCheckpoint<false>();
        if (exit != Exit::Continue) return exit;
      }
      e = FullPass<false>(mem);
      x.Take();
      continue;
    }
    ++x.count;
    e = Execute<false, Mode::Inline>(mem, x, e);
  }
}

// The checked variant: full passes only, each after the register
// breakpoint's look at the instruction before.
[[gnu::noinline]] Exit CheckedLoop(uint8_t* const mem) {
  for (;;) {
    DebugChecks::AfterInstruction(executed);
    Events::fullPassWanted = false;
    if (Machine::gate.Word() != 0) [[unlikely]] {
      const Exit exit = AtCheckpoint<true>();
      if (exit != Exit::Continue) return exit;
    }
    FullPass<true>(mem);
  }
}

}  // namespace

void RunCpu() {
  // The working rounding mode of the FPU; the caller's comes back on exit.
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TONEAREST);

  uint8_t* const mem = Memory::base;
  // As at every pass boundary: register 0 is zero, and a branch's slot
  // that was pending when the loop last left has been stepped past.
  cpu.GPR[0] = 0;
  if (cpu.delayState != 0 && --cpu.delayState == 0) cpu.PC = cpu.branchTarget;
  Cop0::ResumeRandom();
  // The first pass is a full one: it looks at the gate.
  Events::RequestFullPass();

  // A variant leaves for the other only from its checkpoint, the one place
  // where the debugger's checks change; the rest of that pass is then the
  // other variant's. Each variant is a function of its own, so neither
  // weighs on the other's registers.
  bool checked = DebugChecks::Wanted();
  while ((checked ? CheckedLoop(mem) : FastLoop(mem)) == Exit::OtherVariant) {
    checked = !checked;
    if (checked) {
      FullPass<true>(mem);
    } else {
      FullPass<false>(mem);
    }
    Events::RequestFullPass();
  }
  Cop0::HoldRandom();
  std::fesetround(savedRounding);
}

}  // namespace Cpu
