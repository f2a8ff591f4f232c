// The interpreter's instructions, decoded once: which operation a word is
// and its fields, taken out of the word and extended as the operation uses
// them (core/code_cache.h keeps the entries).
//
// A word the loop has nothing to do for becomes Nop: a NOP, CACHE, SYNC,
// and any operation whose only effect is a value for general register 0,
// which so stays zero without being cleared on every pass. Loads into
// register 0 still load (LoadToZero): a register read may have effects.
#pragma once

#include <cstdint>

#include "core/code_cache.h"

namespace Cpu::Decoding {

using CodeCache::Entry;

// Fields, by kind of operation:
//   register ops:     a rs, b rt, c rd, imm the shift amount
//   immediate ops:    a rs, b rt, imm the immediate as the operation uses it
//                     (sign- or zero-extended, LUI's already shifted)
//   loads and stores: a base, b rt (ft), c the FPU pair's other register,
//                     imm the sign-extended offset
//   branches:         a rs, b rt, c kSamePage or 0, imm 4 + the offset in
//                     bytes (target = PC + imm)
//   J, JAL:           c kSamePage or 0, imm the target's low 28 bits
//   moves:            a rs, b rt, c rd (fs)
//   FPU arithmetic:   a fs, b ft, c fd (for the comparisons the condition:
//                     1 C.EQ, 2 C.LT, 3 C.LE)
//   the rest:         imm the whole word
// The operations, each with its handler Op<name> in the *_ops.h headers
// (kLoadToZero: a base, b the primary opcode, imm the offset; kIdle: a J or
// BEQ R0, R0 to itself; kReport: never run, c says which report).
#define MORVANE_CPU_OPS(X)                                                                 \
  X(Nop)                                                                                   \
  /* SPECIAL */                                                                            \
  X(Sll) X(Srl) X(Sra) X(Sllv) X(Srlv) X(Srav) X(Jr) X(Jalr) X(Mfhi) X(Mthi) X(Mflo)       \
  X(Mtlo) X(Dmultu) X(Ddiv) X(Ddivu) X(Dsll32) X(Dsrl32) X(Dsra32) X(Mult) X(Multu)       \
  X(Div) X(Divu) X(Add) X(Addu) X(Sub) X(Subu) X(And) X(Or) X(Xor) X(Nor) X(Slt) X(Sltu)  \
  X(Teq)                                                                                   \
  /* REGIMM, jumps and branches */                                                         \
  X(Bltz) X(Bgez) X(Bltzl) X(Bgezl) X(Bltzal) X(Bgezal) X(Bltzall) X(Bgezall) X(J) X(Jal) \
  X(Idle) X(Beq) X(Bne) X(Blez) X(Bgtz) X(Beql) X(Bnel) X(Blezl) X(Bgtzl)                 \
  /* immediates */                                                                         \
  X(Addi) X(Addiu) X(Slti) X(Sltiu) X(Andi) X(Ori) X(Xori) X(Lui) X(Daddi) X(Daddiu)      \
  /* loads and stores */                                                                   \
  X(Lb) X(Lh) X(Lwl) X(Lw) X(Lbu) X(Lhu) X(Lwr) X(Lwu) X(Ld) X(Sb) X(Sh) X(Swl) X(Sw)     \
  X(Swr) X(Sd) X(Lwc1) X(Ldc1) X(Swc1) X(Sdc1) X(LoadToZero)                              \
  /* coprocessors */                                                                       \
  X(Mfc0) X(Mtc0) X(Cop0) X(Mfc1) X(Cfc1) X(Mtc1) X(Ctc1) X(Bc1f) X(Bc1t) X(Bc1fl)        \
  X(Bc1tl) X(AddS) X(SubS) X(MulS) X(DivS) X(AddD) X(SubD) X(MulD) X(DivD) X(CompareS)    \
  X(CompareD) X(MovS) X(MovD) X(FpuS) X(FpuD) X(FpuW) X(FpuL)                             \
  /* reported, never run */                                                                \
  X(Report)

enum Op : uint8_t {
  kNotDecoded = CodeCache::kNotDecoded,
  kPageEnd = CodeCache::kPageEnd,
#define MORVANE_CPU_OP_NUMBER(name) k##name,
  MORVANE_CPU_OPS(MORVANE_CPU_OP_NUMBER)
#undef MORVANE_CPU_OP_NUMBER
  kOpCount
};

// kReport's kinds.
enum Report : uint8_t {
  kReserved,
  kCoprocessorUnusable,
  kUnknownCop0,
  kUnknownCop1,
  kUnknownCop2,
  kUnhandled,
};

// A branch's or jump's c: its target lies in its own page, so the target's
// entry is in the same array, as far from the branch's as the target is
// from the branch in words.
inline constexpr uint8_t kSamePage = 1;

// The word found at physical address `physical`, decoded; inPage: for an
// entry of its page's array (kSamePage is given only there).
Entry Decode(uint32_t word, uint32_t physical, bool inPage);

}  // namespace Cpu::Decoding
