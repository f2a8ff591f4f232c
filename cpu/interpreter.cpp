#include "cpu/interpreter.h"

#include <cfenv>
#include <cstring>

#include "core/code_cache.h"
#include "core/run_control.h"
#include "cpu/branch_ops.h"
#include "cpu/coprocessor_ops.h"
#include "cpu/debug_checks.h"
#include "cpu/decoder.h"
#include "cpu/immediate_ops.h"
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
// pass, which looks at each duty in turn (core/scheduler.h). A full pass
// does everything a fast pass does and more, so running one where a fast
// pass would do changes nothing but the time it takes. Random is not
// counted on every pass but worked out when read (cpu/cop0.h), and
// register 0 is zero by construction (cpu/decoder.h).
//
// Instructions run from their decoded entries (core/code_cache.h): the loop
// holds the entry of the instruction at PC and steps to the next entry as
// PC steps on, and looks an entry up only when PC jumps. The fast path
// keeps PC and the count in host registers (Live) and jumps from each
// instruction's handler straight to the next one's.
//
// A taken branch's delay slot is the next pass. The fast path runs it from
// the branch's own code, with the slot's pass's compare first, and then
// goes on at the target. When the compare sends the slot to a full pass,
// the branch leaves the state every pass boundary has had: delayState 1,
// PC on the slot, branchTarget set; the full pass runs the slot and moves
// on to the target after it (PostStep), as the loop always did at the top
// of the next pass. Full passes, and the checked loop, run one instruction
// at a time that way.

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
    if (Entry* page = CodeCache::OpenPage(p)) {
      return page + ((p >> 2) & (CodeCache::kPageWords - 1));
    }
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
// fetched as it always was. Called out of line (OutOfLine): a PC with no
// memory behind it ends the emulation thread here, naming PC.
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

// Runs the instruction of entry e (the one at x.pc), alone: a taken branch
// leaves its delay slot pending (delayState kBranchTaken) for PostStep.
// Returns the entry of the instruction at x.pc after it. kChecked: the
// loop's checked variant (cpu/debug_checks.h).
template <bool kChecked>
[[gnu::always_inline]] inline Entry* ExecuteOne(uint8_t* const mem, Live& x, Entry* e) {
  Flow flow;
  for (;;) {
    switch (e->op) {
      case kNotDecoded:
        OutOfLine(x, [&] { DecodeAt(mem, x.pc, e); });
        continue;
      case kPageEnd:
        e = Lookup(x.pc);
        continue;
#define MORVANE_CASE(name)                     \
  case k##name:                                \
    flow = Op##name<kChecked>(mem, x, e);      \
    break;
        MORVANE_CPU_OPS(MORVANE_CASE)
#undef MORVANE_CASE
      default:
        __builtin_unreachable();
    }
    break;
  }
  switch (flow) {
    case Flow::kNext:
      x.pc += 4;
      return e + 1;
    case Flow::kSkipSlot:
      x.pc += 8;
      return e + 2;
    case Flow::kBranch:
      cpu.branchTarget = x.target;
      cpu.delayState = kBranchTaken;
      x.pc += 4;
      return e + 1;
    case Flow::kJumped:
      return Lookup(x.pc);
    case Flow::kStay:
      return e;
  }
  __builtin_unreachable();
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
// due event, the count, then the instruction at PC, alone. The checked
// loop looks at everything on every pass and never at the threshold; the
// plain loop's first pass after it is a full one, which sets it.
template <bool kChecked>
[[gnu::always_inline]] inline Entry* RunFullPass(uint8_t* const mem) {
  if (Events::passWorkPending) Events::passWork();
  if (Events::count >= Events::nextEventTime) Events::DeliverNextEvent();
  if constexpr (!kChecked) Events::RefreshThreshold();
  ++Events::count;
  if constexpr (kChecked) executed = cpu.PC;
  Live x;
  x.Take();
  Entry* const next = PostStep(x, ExecuteOne<kChecked>(mem, x, Lookup(x.pc)));
  x.Give();
  return next;
}

// The same out of line, for the plain loop, whose fast path it would only
// crowd, and for the change of variants.
template <bool kChecked>
[[gnu::noinline]] Entry* FullPass(uint8_t* const mem) {
  return RunFullPass<kChecked>(mem);
}

// The plain variant. Each handler's label runs the instruction and goes
// straight on to the next pass: its compare, then a jump through the table
// to the next instruction's label. Only the full pass leaves the function's
// registers.
[[gnu::noinline]] Exit FastLoop(uint8_t* const mem) {
  static const void* const kHandlers[kOpCount] = {
      &&notDecoded,
      &&pageEnd,
#define MORVANE_LABEL_ADDRESS(name) &&run##name,
      MORVANE_CPU_OPS(MORVANE_LABEL_ADDRESS)
#undef MORVANE_LABEL_ADDRESS
  };
  // The same for a delay slot run from its branch.
  static const void* const kSlotHandlers[kOpCount] = {
      &&slotNotDecoded,
      &&slotPageEnd,
#define MORVANE_LABEL_ADDRESS(name) &&slot##name,
      MORVANE_CPU_OPS(MORVANE_LABEL_ADDRESS)
#undef MORVANE_LABEL_ADDRESS
  };
  Live x;
  x.Take();
  Entry* e = Lookup(x.pc);
  // Where the branch whose delay slot runs goes, and the target's entry
  // when the branch knows it (null: look it up).
  uint32_t target = 0;
  Entry* targetEntry = nullptr;
  goto pass;

  // The next pass: its compare, then its instruction. Written out where an
  // instruction ends, so each handler jumps to the next on its own.
#define MORVANE_NEXT_PASS()                                                              \
  do {                                                                                   \
    if (x.count >= Events::threshold.load(std::memory_order_relaxed)) [[unlikely]] {     \
      goto full;                                                                         \
    }                                                                                    \
    ++x.count;                                                                           \
    goto* kHandlers[e->op];                                                              \
  } while (false)

full:
  x.Give();
  Events::fullPassWanted = false;
  if (Machine::gate.Word() != 0) {
    const Exit exit = AtCheckpoint<false>();
    if (exit != Exit::Continue) return exit;
  }
  e = FullPass<false>(mem);
  x.Take();
pass:
  MORVANE_NEXT_PASS();

notDecoded:
  OutOfLine(x, [&] { DecodeAt(mem, x.pc, e); });
  goto* kHandlers[e->op];
pageEnd:
  e = Lookup(x.pc);
  goto* kHandlers[e->op];

  // Each label: the handler, then where its flow leads. The flow of a
  // handler is known where it returns, so the compiler keeps only the one
  // way on that each return takes.
#define MORVANE_LABEL(name)                                        \
  run##name : switch (Op##name<false>(mem, x, e)) {                \
    case Flow::kNext:                                              \
      x.pc += 4;                                                   \
      ++e;                                                         \
      MORVANE_NEXT_PASS();                                         \
    case Flow::kSkipSlot:                                          \
      x.pc += 8;                                                   \
      e += 2;                                                      \
      goto pass;                                                   \
    case Flow::kBranch:                                            \
      goto taken;                                                  \
    case Flow::kJumped:                                            \
      e = Lookup(x.pc);                                            \
      goto pass;                                                   \
    case Flow::kStay:                                              \
      goto pass;                                                   \
  }
  MORVANE_CPU_OPS(MORVANE_LABEL)
#undef MORVANE_LABEL

taken:
  // The branch's pass ends here, and its delay slot's begins: the compare
  // of a pass, then the slot, then the target. branchTarget is set by every
  // taken branch, as it always was: a slot left to a full pass goes on from
  // it, and a saved state holds it whatever the slot does.
  target = x.target;
  cpu.branchTarget = target;
  targetEntry = e->c == kSamePage ? e + (static_cast<int32_t>(target - x.pc) >> 2) : nullptr;
  x.pc += 4;
  cpu.delayState = kInDelaySlot;
  if (x.count >= Events::threshold.load(std::memory_order_relaxed)) [[unlikely]] goto full;
  ++x.count;
  ++e;
  goto* kSlotHandlers[e->op];

slotNotDecoded:
  OutOfLine(x, [&] { DecodeAt(mem, x.pc, e); });
  goto* kSlotHandlers[e->op];
slotPageEnd:
  e = Lookup(x.pc);
  goto* kSlotHandlers[e->op];

  // A slot's label: the handler, then on to the branch's target, unless
  // the slot left for an exception or a report, or is a branch itself.
#define MORVANE_SLOT_LABEL(name)                                   \
  slot##name : switch (Op##name<false>(mem, x, e)) {               \
    case Flow::kNext:                                              \
    case Flow::kSkipSlot:                                          \
    case Flow::kStay:                                              \
      goto slotDone;                                               \
    case Flow::kJumped:                                            \
      goto slotJumped;                                             \
    case Flow::kBranch:                                            \
      goto slotBranch;                                             \
  }
  MORVANE_CPU_OPS(MORVANE_SLOT_LABEL)
#undef MORVANE_SLOT_LABEL

slotJumped:
  // An exception or a report cleared the slot's state and set PC; ERET in
  // a slot leaves the state, and the branch's target wins over its PC.
  if (cpu.delayState != kInDelaySlot) {
    e = Lookup(x.pc);
    goto pass;
  }
slotDone:
  // Also a branch-likely in the slot that skips its own: the target wins.
  cpu.delayState = 0;
  x.pc = target;
  e = targetEntry != nullptr ? targetEntry : Lookup(target);
  MORVANE_NEXT_PASS();

slotBranch:
  // A branch in a delay slot: its own slot is the next pass, and a full
  // one, which goes on to its target; the first branch's target is
  // dropped, as the loop always did.
  cpu.branchTarget = x.target;
  x.pc += 4;
  goto full;
#undef MORVANE_NEXT_PASS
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
    RunFullPass<true>(mem);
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
