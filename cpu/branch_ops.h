// REGIMM's branches on the sign of a register, jumps, the branches on two
// registers and their likely forms. A taken one names its target
// (cpu/interpreter_access.h); the loop runs the delay slot, then goes there.
#pragma once

#include <cstdint>

#include "cpu/interpreter_access.h"

namespace Cpu::Ops {

// Fields: a rs, b rt, c kSamePage or 0, imm the target's distance from PC,
// or a jump's low 28 bits (cpu/decoder.h).

MORVANE_HANDLER(Bltz) { return Branch(x, e, S32(R(e->a)) < 0); }
MORVANE_HANDLER(Bgez) { return Branch(x, e, S32(R(e->a)) >= 0); }
MORVANE_HANDLER(Bltzl) { return BranchLikely(x, e, S32(R(e->a)) < 0); }
MORVANE_HANDLER(Bgezl) { return BranchLikely(x, e, S32(R(e->a)) >= 0); }
// The link forms link before the condition is read.
MORVANE_HANDLER(Bltzal) {
  R(31) = x.pc + 8;
  return Branch(x, e, S32(R(e->a)) < 0);
}
MORVANE_HANDLER(Bgezal) {
  R(31) = x.pc + 8;
  return Branch(x, e, S32(R(e->a)) >= 0);
}
MORVANE_HANDLER(Bltzall) {
  R(31) = x.pc + 8;
  return BranchLikely(x, e, S32(R(e->a)) < 0);
}
MORVANE_HANDLER(Bgezall) {
  R(31) = x.pc + 8;
  return BranchLikely(x, e, S32(R(e->a)) >= 0);
}

MORVANE_HANDLER(J) { return Jump(x, (x.pc & 0xF0000000) | e->imm); }
MORVANE_HANDLER(Jal) {
  R(31) = x.pc + 8;
  return Jump(x, (x.pc & 0xF0000000) | e->imm);
}

// A J or BEQ R0, R0 to itself: time moves on to the next event, and the
// instruction runs again at the next pass.
MORVANE_HANDLER(Idle) {
  OutOfLine(x, SkipIdleLoop);
  return Flow::kStay;
}

MORVANE_HANDLER(Beq) { return Branch(x, e, R(e->a) == R(e->b)); }
MORVANE_HANDLER(Bne) { return Branch(x, e, R(e->a) != R(e->b)); }
MORVANE_HANDLER(Blez) { return Branch(x, e, S32(R(e->a)) <= 0); }
MORVANE_HANDLER(Bgtz) { return Branch(x, e, S32(R(e->a)) > 0); }
MORVANE_HANDLER(Beql) { return BranchLikely(x, e, R(e->a) == R(e->b)); }
MORVANE_HANDLER(Bnel) { return BranchLikely(x, e, R(e->a) != R(e->b)); }
MORVANE_HANDLER(Blezl) { return BranchLikely(x, e, S32(R(e->a)) <= 0); }
MORVANE_HANDLER(Bgtzl) { return BranchLikely(x, e, S32(R(e->a)) > 0); }

}  // namespace Cpu::Ops
