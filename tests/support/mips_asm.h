// Instruction words for the small programs tests poke into memory and run:
// the CPU's, and the RSP's scalar unit, which shares their encodings.
#pragma once

#include <cstdint>

namespace MipsAsm {

// I-type word: opcode in bits 26-31, rs at 21, rt at 16, and the immediate's low 16 bits. A
// negative immediate is masked to two's complement, e.g. -1 becomes 0xFFFF. Register numbers are
// not masked, so they must be below 32.
inline uint32_t I(uint32_t op, uint32_t rs, uint32_t rt, int32_t imm) {
  return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<uint32_t>(imm) & 0xFFFF);
}
// R-type word with opcode 0 and funct in the low six bits. For example, Addu(kT0, kT1, kT2) gives
// (9<<21)|(10<<16)|(8<<11)|33 = 0x012A4021.
inline uint32_t R(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
  return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}

inline uint32_t Addiu(uint32_t rt, uint32_t rs, int32_t imm) { return I(9, rs, rt, imm); }
inline uint32_t Addi(uint32_t rt, uint32_t rs, int32_t imm) { return I(8, rs, rt, imm); }
inline uint32_t Ori(uint32_t rt, uint32_t rs, uint32_t imm) {
  return I(13, rs, rt, static_cast<int32_t>(imm));
}
inline uint32_t Lui(uint32_t rt, uint32_t imm) { return I(15, 0, rt, static_cast<int32_t>(imm)); }
inline uint32_t Addu(uint32_t rd, uint32_t rs, uint32_t rt) { return R(33, rs, rt, rd); }
inline uint32_t Add(uint32_t rd, uint32_t rs, uint32_t rt) { return R(32, rs, rt, rd); }
// Sll(kZero, kZero, 0) encodes to 0, the same word as kNop.
inline uint32_t Sll(uint32_t rd, uint32_t rt, uint32_t sa) { return R(0, 0, rt, rd, sa); }
inline uint32_t Lw(uint32_t rt, uint32_t base, int32_t imm) { return I(35, base, rt, imm); }
inline uint32_t Lb(uint32_t rt, uint32_t base, int32_t imm) { return I(32, base, rt, imm); }
inline uint32_t Lwl(uint32_t rt, uint32_t base, int32_t imm) { return I(34, base, rt, imm); }
inline uint32_t Ld(uint32_t rt, uint32_t base, int32_t imm) { return I(55, base, rt, imm); }
inline uint32_t Sw(uint32_t rt, uint32_t base, int32_t imm) { return I(43, base, rt, imm); }
inline uint32_t Sb(uint32_t rt, uint32_t base, int32_t imm) { return I(40, base, rt, imm); }
inline uint32_t Sd(uint32_t rt, uint32_t base, int32_t imm) { return I(63, base, rt, imm); }
// Branches count words from the delay slot.
inline uint32_t Beq(uint32_t rs, uint32_t rt, int32_t words) { return I(4, rs, rt, words); }
inline uint32_t Bne(uint32_t rs, uint32_t rt, int32_t words) { return I(5, rs, rt, words); }
// Branch-likely forms: the delay slot is skipped when the branch is not taken.
inline uint32_t Beql(uint32_t rs, uint32_t rt, int32_t words) { return I(20, rs, rt, words); }
inline uint32_t Bnel(uint32_t rs, uint32_t rt, int32_t words) { return I(21, rs, rt, words); }
// Only target bits 2-27 are kept, and the top four come from the delay slot's address, so the
// target must lie in that region. For example, J(0x80001000) gives 0x08000400.
inline uint32_t J(uint32_t target) { return (2u << 26) | ((target >> 2) & 0x03FFFFFF); }
inline uint32_t Jal(uint32_t target) { return (3u << 26) | ((target >> 2) & 0x03FFFFFF); }
inline uint32_t Jr(uint32_t rs) { return R(8, rs, 0, 0); }
// Coprocessor 0 moves: the rs field is 0 to read and 4 to write; rd is the coprocessor register.
inline uint32_t Mfc0(uint32_t rt, uint32_t rd) { return (16u << 26) | (rt << 16) | (rd << 11); }
inline uint32_t Mtc0(uint32_t rt, uint32_t rd) {
  return (16u << 26) | (4u << 21) | (rt << 16) | (rd << 11);
}
inline constexpr uint32_t kEret = 0x42000018;
inline constexpr uint32_t kNop = 0;
// A reserved word: reported, so a test's loop ends there.
inline constexpr uint32_t kStop = 0x7C000000;

// General registers by name.
inline constexpr uint32_t kZero = 0, kT0 = 8, kT1 = 9, kT2 = 10, kT3 = 11, kT4 = 12, kT5 = 13,
                          kRa = 31;

}  // namespace MipsAsm
