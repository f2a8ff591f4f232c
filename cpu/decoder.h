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
//   the rest:         imm the whole word
enum Op : uint8_t {
  kNotDecoded = CodeCache::kNotDecoded,
  kPageEnd = CodeCache::kPageEnd,
  kNop,
  // SPECIAL
  kSll, kSrl, kSra, kSllv, kSrlv, kSrav,
  kJr, kJalr,
  kMfhi, kMthi, kMflo, kMtlo,
  kDmultu, kDdiv, kDdivu, kDsll32, kDsrl32, kDsra32,
  kMult, kMultu, kDiv, kDivu,
  kAdd, kAddu, kSub, kSubu, kAnd, kOr, kXor, kNor, kSlt, kSltu,
  kTeq,
  // REGIMM
  kBltz, kBgez, kBltzl, kBgezl, kBltzal, kBgezal, kBltzall, kBgezall,
  // jumps and branches
  kJ, kJal, kIdle,  // kIdle: a J or BEQ R0, R0 to itself
  kBeq, kBne, kBlez, kBgtz, kBeql, kBnel, kBlezl, kBgtzl,
  // immediates
  kAddi, kAddiu, kSlti, kSltiu, kAndi, kOri, kXori, kLui, kDaddi, kDaddiu,
  // loads and stores
  kLb, kLh, kLwl, kLw, kLbu, kLhu, kLwr, kLwu, kLd,
  kSb, kSh, kSwl, kSw, kSwr, kSd,
  kLwc1, kLdc1, kSwc1, kSdc1,
  kLoadToZero,  // a base, b the primary opcode, imm the offset
  // coprocessors
  kMfc0, kMtc0, kCop0,
  kMfc1, kCfc1, kMtc1, kCtc1,
  kBc1f, kBc1t, kBc1fl, kBc1tl,
  kFpuS, kFpuD, kFpuW, kFpuL,
  // reported, never executed: c says which report
  kReport,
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
