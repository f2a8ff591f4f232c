/*
 * Turns one instruction word into an Entry: an op, three byte fields a, b and c, and a 32-bit imm,
 * which is the form the handlers read. Decode splits on the top six bits and hands SPECIAL,
 * REGIMM, COP0 and COP1 words to helpers that split on their own fields. Many words whose only
 * result is for register 0 become the shared nop entry. Words not executed become report entries.
 * Branches and jumps carry a distance or low target bits, plus a same-page flag.
 */
#include "cpu/decoder.h"

namespace Cpu::Decoding {

namespace {

// For example, 0x00851020 gives rs 4, rt 5, rd 2 and funct 32, which is an ADD.
uint8_t Rs(uint32_t w) { return static_cast<uint8_t>((w >> 21) & 31); }
uint8_t Rt(uint32_t w) { return static_cast<uint8_t>((w >> 16) & 31); }
uint8_t Rd(uint32_t w) { return static_cast<uint8_t>((w >> 11) & 31); }
uint32_t Sa(uint32_t w) { return (w >> 6) & 31; }
// Sign-extends the low half through int16_t: 0xFFFF becomes 0xFFFFFFFF, while 0x7FFF stays
// 0x00007FFF.
uint32_t SignImm(uint32_t w) { return static_cast<uint32_t>(static_cast<int16_t>(w)); }
uint32_t ZeroImm(uint32_t w) { return w & 0xFFFF; }
// The distance from the branch itself: 4 for the delay slot plus the offset in words. Offset 3
// gives 16; offset 0xFFFF gives 4 + 0xFFFFFFFC, which wraps to 0, the branch's own address.
uint32_t BranchOffset(uint32_t w) { return 4 + (SignImm(w) << 2); }

constexpr Entry kNopEntry{kNop, 0, 0, 0, 0};

// The kind rides in c, where the Report handler reads it, and the whole word rides in imm; a and b
// stay 0.
Entry Reported(Report kind, uint32_t w) { return Entry{kReport, 0, 0, kind, w}; }

// Register ops: nothing to do when the only result is for register 0.
Entry RegisterOp(Op op, uint32_t w, uint32_t imm = 0) {
  // For example, word 0 is SLL r0, r0, 0; its rd is 0, so it becomes the nop entry.
  if (Rd(w) == 0) return kNopEntry;
  return Entry{op, Rs(w), Rt(w), Rd(w), imm};
}

Entry ImmediateOp(Op op, uint32_t w, uint32_t imm) {
  if (Rt(w) == 0) return kNopEntry;
  return Entry{op, Rs(w), Rt(w), 0, imm};
}

// Arithmetic that may trap keeps running for register 0: its exception is
// the effect.
Entry TrappingOp(Op op, uint32_t w, uint8_t destination, uint32_t imm = 0) {
  // destination is rd for ADD and SUB but rt for ADDI and DADDI; either way it lands in c.
  return Entry{op, Rs(w), Rt(w), destination, imm};
}

Entry Load(Op op, uint32_t w) {
  // A load to r0 is not dropped: it becomes kLoadToZero, with the primary opcode (the top six
  // bits) in b where rt would be.
  if (Rt(w) == 0) return Entry{kLoadToZero, Rs(w), static_cast<uint8_t>(w >> 26), 0, SignImm(w)};
  return Entry{op, Rs(w), Rt(w), 0, SignImm(w)};
}

Entry Store(Op op, uint32_t w) { return Entry{op, Rs(w), Rt(w), 0, SignImm(w)}; }

// Whether a branch or jump at `physical` reaches a target in its own page.
uint8_t Reach(uint32_t physical, uint32_t target, bool inPage) {
  // The ?: takes the whole && as its condition, so with inPage false the result is 0 whatever the
  // addresses are.
  return inPage && (physical >> CodeCache::kPageShift) == (target >> CodeCache::kPageShift)
             ? kSamePage
             : 0;
}

Entry Branch(Op op, uint32_t w, uint32_t physical, bool inPage) {
  // The page test adds the same distance the handler later adds to PC; b holds rt, which only BEQ,
  // BNE and their likely forms read.
  return Entry{op, Rs(w), Rt(w), Reach(physical, physical + BranchOffset(w), inPage),
               BranchOffset(w)};
}

Entry Special(uint32_t w) {
  switch (w & 63) {
    case 0:
      return RegisterOp(kSll, w, Sa(w));
    case 2:
      return RegisterOp(kSrl, w, Sa(w));
    case 3:
      return RegisterOp(kSra, w, Sa(w));
    case 4:
      return RegisterOp(kSllv, w);
    case 6:
      return RegisterOp(kSrlv, w);
    case 7:
      return RegisterOp(kSrav, w);
    case 8:
      return Entry{kJr, Rs(w), 0, 0, 0};
    case 9:
      return Entry{kJalr, Rs(w), 0, 0, 0};
    case 15:  // SYNC
      return kNopEntry;
    case 16:
      return RegisterOp(kMfhi, w);
    case 17:
      return Entry{kMthi, Rs(w), 0, 0, 0};
    case 18:
      return RegisterOp(kMflo, w);
    case 19:
      return Entry{kMtlo, Rs(w), 0, 0, 0};
    case 24:
      return Entry{kMult, Rs(w), Rt(w), 0, 0};
    case 25:
      return Entry{kMultu, Rs(w), Rt(w), 0, 0};
    case 26:
      return Entry{kDiv, Rs(w), Rt(w), 0, 0};
    case 27:
      return Entry{kDivu, Rs(w), Rt(w), 0, 0};
    case 29:
      return Entry{kDmultu, Rs(w), Rt(w), 0, 0};
    case 30:
      return Entry{kDdiv, Rs(w), Rt(w), 0, 0};
    case 31:
      return Entry{kDdivu, Rs(w), Rt(w), 0, 0};
    case 32:
      return TrappingOp(kAdd, w, Rd(w));
    case 33:
      return RegisterOp(kAddu, w);
    case 34:
      return TrappingOp(kSub, w, Rd(w));
    case 35:
      return RegisterOp(kSubu, w);
    case 36:
      return RegisterOp(kAnd, w);
    case 37:
      return RegisterOp(kOr, w);
    case 38:
      return RegisterOp(kXor, w);
    case 39:
      return RegisterOp(kNor, w);
    case 42:
      return RegisterOp(kSlt, w);
    case 43:
      return RegisterOp(kSltu, w);
    case 52:
      return Entry{kTeq, Rs(w), Rt(w), 0, 0};
    case 60:
      return RegisterOp(kDsll32, w, Sa(w));
    case 62:
      return RegisterOp(kDsrl32, w, Sa(w));
    case 63:
      return RegisterOp(kDsra32, w, Sa(w));
    case 1:
    case 5:
    case 10:
    case 11:
    case 14:
    case 21:
    case 40:
    case 41:
    case 53:
    case 55:
    case 57:
    case 61:
      return Reported(kReserved, w);
    default:
      // SYSCALL, BREAK, the other traps and the 64-bit shifts and
      // arithmetic not executed here.
      return Reported(kUnhandled, w);
  }
}

Entry Regimm(uint32_t w, uint32_t physical, bool inPage) {
  // rt selects the condition here rather than naming a register: 0-3 are the plain and likely
  // forms, and 16-19 are the same forms with a link.
  switch (Rt(w)) {
    case 0:
      return Branch(kBltz, w, physical, inPage);
    case 1:
      return Branch(kBgez, w, physical, inPage);
    case 2:
      return Branch(kBltzl, w, physical, inPage);
    case 3:
      return Branch(kBgezl, w, physical, inPage);
    case 16:
      return Branch(kBltzal, w, physical, inPage);
    case 17:
      return Branch(kBgezal, w, physical, inPage);
    case 18:
      return Branch(kBltzall, w, physical, inPage);
    case 19:
      return Branch(kBgezall, w, physical, inPage);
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
      return Reported(kReserved, w);
    default:  // the trap-immediate forms
      return Reported(kUnhandled, w);
  }
}

Entry Cop0(uint32_t w) {
  switch (Rs(w)) {
    case 0:  // MFC0: reading a register has no effect
      if (Rt(w) == 0) return kNopEntry;
      return Entry{kMfc0, 0, Rt(w), Rd(w), 0};
    case 4:
      return Entry{kMtc0, 0, Rt(w), Rd(w), 0};
    default:
      // The TLB ops, ERET and the other moves keep the whole word in imm, and ExecuteCop0 splits
      // it again at run time.
      return Entry{kCop0, 0, 0, 0, w};
  }
}

// Arithmetic reaches SUB, MUL and DIV by adding funct 1-3 to the add op, so a reordered Op enum
// fails to compile here.
static_assert(kSubS == kAddS + 1 && kMulS == kAddS + 2 && kDivS == kAddS + 3);
static_assert(kSubD == kAddD + 1 && kMulD == kAddD + 2 && kDivD == kAddD + 3);

// The S and D formats: the four operations, the three comparisons and MOV
// are ops of their own, the rest goes to the format's whole-word op.
Entry Arithmetic(uint32_t w, Op add, Op compare, Op move, Op whole) {
  // fs sits in the rd bits, ft in the rt bits and fd in the sa bits; as a, b and c they reach AddS
  // as fd, fs, ft.
  const uint8_t fs = Rd(w);
  const uint8_t ft = Rt(w);
  const uint8_t fd = static_cast<uint8_t>(Sa(w));
  switch (w & 63) {
    case 0:
    case 1:
    case 2:
    case 3:  // ADD, SUB, MUL, DIV, in that order after add
      // For example, funct 2 with add kAddS gives kAddS + 2, which is kMulS.
      return Entry{static_cast<uint8_t>(add + (w & 63)), fs, ft, fd, 0};
    case 6:
      return Entry{move, fs, 0, fd, 0};
    case 50:  // C.EQ
      // c carries 1, 2 or 3 to choose the comparison; the other compare functs fall through to the
      // whole-word op below.
      return Entry{compare, fs, ft, 1, 0};
    case 60:  // C.LT
      return Entry{compare, fs, ft, 2, 0};
    case 62:  // C.LE
      return Entry{compare, fs, ft, 3, 0};
    default:
      return Entry{whole, 0, 0, 0, w};
  }
}

Entry Cop1(uint32_t w, uint32_t physical, bool inPage) {
  switch (Rs(w)) {
    case 0:
      if (Rt(w) == 0) return kNopEntry;
      return Entry{kMfc1, 0, Rt(w), Rd(w), 0};
    case 2:
      if (Rt(w) == 0) return kNopEntry;
      return Entry{kCfc1, 0, Rt(w), Rd(w), 0};
    case 4:
      return Entry{kMtc1, 0, Rt(w), Rd(w), 0};
    case 6:  // CTC1: only the control/status register can be written
      if (Rd(w) != 31) return kNopEntry;
      return Entry{kCtc1, 0, Rt(w), Rd(w), 0};
    case 8: {
      static constexpr Op kBc1[4] = {kBc1f, kBc1t, kBc1fl, kBc1tl};
      // Bits 16 and 17 index the table: bit 16 picks true over false and bit 17 the likely form,
      // so 3 gives BC1TL.
      return Branch(kBc1[(w >> 16) & 3], w, physical, inPage);
    }
    case 16:
      return Arithmetic(w, kAddS, kCompareS, kMovS, kFpuS);
    case 17:
      return Arithmetic(w, kAddD, kCompareD, kMovD, kFpuD);
    case 20:
      return Entry{kFpuW, 0, 0, 0, w};
    case 21:
      return Entry{kFpuL, 0, 0, 0, w};
    default:
      return Reported(kUnknownCop1, w);
  }
}

// The other register of the pair a double starting at r lies in
// (Fpu::PairOf).
uint8_t Pair(uint8_t r) { return static_cast<uint8_t>((r + 1) & 31); }

}  // namespace

// physical is the instruction's own physical address, and inPage says whether a same-page mark may
// be set at all; only branches and jumps use them.
Entry Decode(uint32_t w, uint32_t physical, bool inPage) {
  // A jump's target keeps the segment of PC: its physical address keeps
  // bit 28 of the jump's own.
  const uint32_t low = (w & 0x03FFFFFF) << 2;
  // For example, physical 0x10001000 with an index field of 0x100 gives low 0x400 and target
  // 0x10000400.
  const uint32_t jumpTarget = (physical & 0x10000000) | low;
  switch (w >> 26) {
    case 0:
      return Special(w);
    case 1:
      return Regimm(w, physical, inPage);
    case 2:
      // A jump to itself can only wait for an interrupt.
      if (jumpTarget == physical) return Entry{kIdle, 0, 0, 0, 0};
      // imm keeps only the low 28 bits, and the handler ORs in PC's top four bits; the page test
      // here uses the physical target.
      return Entry{kJ, 0, 0, Reach(physical, jumpTarget, inPage), low};
    case 3:
      return Entry{kJal, 0, 0, Reach(physical, jumpTarget, inPage), low};
    case 4:
      if (w == 0x1000FFFF) return Entry{kIdle, 0, 0, 0, 0};  // BEQ R0, R0, -1
      return Branch(kBeq, w, physical, inPage);
    case 5:
      return Branch(kBne, w, physical, inPage);
    case 6:
      return Branch(kBlez, w, physical, inPage);
    case 7:
      return Branch(kBgtz, w, physical, inPage);
    case 8:
      return TrappingOp(kAddi, w, Rt(w), SignImm(w));
    case 9:
      return ImmediateOp(kAddiu, w, SignImm(w));
    case 10:
      return ImmediateOp(kSlti, w, SignImm(w));
    case 11:
      return ImmediateOp(kSltiu, w, SignImm(w));
    case 12:
      return ImmediateOp(kAndi, w, ZeroImm(w));
    case 13:
      return ImmediateOp(kOri, w, ZeroImm(w));
    case 14:
      return ImmediateOp(kXori, w, ZeroImm(w));
    case 15:
      // The shift drops the word's top half: immediate 0x1234 gives 0x12340000.
      return ImmediateOp(kLui, w, w << 16);
    case 16:
      return Cop0(w);
    case 17:
      return Cop1(w, physical, inPage);
    case 18:
      return Reported(kUnknownCop2, w);
    case 19:  // COP3
    case 59:  // SWC3
      return Reported(kCoprocessorUnusable, w);
    case 20:
      return Branch(kBeql, w, physical, inPage);
    case 21:
      return Branch(kBnel, w, physical, inPage);
    case 22:
      return Branch(kBlezl, w, physical, inPage);
    case 23:
      return Branch(kBgtzl, w, physical, inPage);
    case 24:
      return TrappingOp(kDaddi, w, Rt(w), SignImm(w));
    case 25:
      return ImmediateOp(kDaddiu, w, SignImm(w));
    case 28:
    case 29:
    case 30:
    case 31:
      return Reported(kReserved, w);
    case 32:
      return Load(kLb, w);
    case 33:
      return Load(kLh, w);
    case 34:
      return Load(kLwl, w);
    case 35:
      return Load(kLw, w);
    case 36:
      return Load(kLbu, w);
    case 37:
      return Load(kLhu, w);
    case 38:
      return Load(kLwr, w);
    case 39:
      return Load(kLwu, w);
    case 55:
      return Load(kLd, w);
    case 40:
      return Store(kSb, w);
    case 41:
      return Store(kSh, w);
    case 42:
      return Store(kSwl, w);
    case 43:
      return Store(kSw, w);
    case 46:
      return Store(kSwr, w);
    case 63:
      return Store(kSd, w);
    case 47:  // CACHE
      return kNopEntry;
    case 49:
      return Entry{kLwc1, Rs(w), Rt(w), 0, SignImm(w)};
    case 53:
      // c holds the pair's other register, wrapping at 31: rt 4 gives 5, and rt 31 gives 0.
      return Entry{kLdc1, Rs(w), Rt(w), Pair(Rt(w)), SignImm(w)};
    case 57:
      return Entry{kSwc1, Rs(w), Rt(w), 0, SignImm(w)};
    case 61:
      return Entry{kSdc1, Rs(w), Rt(w), Pair(Rt(w)), SignImm(w)};
    default:
      // LDL, LDR, SDL, SDR, LL, LLD, SC, SCD, LWC2, LWC3, LDC2, SWC2, SDC2
      // and PREF.
      return Reported(kUnhandled, w);
  }
}

}  // namespace Cpu::Decoding
