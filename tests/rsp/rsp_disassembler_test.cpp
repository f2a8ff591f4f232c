// The RSP disassembler: exact texts for every operand layout and every
// vector mnemonic, and no slot of any table left without text.
#include "rsp/rsp_disassembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using RspDisassembler::Disassemble;

// One expected disassembly; the address matters only where a text holds a branch or jump target.
struct Case {
  uint32_t address;
  uint32_t word;
  const char* text;
};

// Worked targets: a branch goes to address + 4 + (sign-extended offset << 2), so BEQ's 0xFFFF is
// 0x04001004 - 4 = 0x04001000 and BNE's 3 is 0x04001004 + 12 = 0x04001010. A jump's 26-bit field
// is shifted left 2 and takes its top 4 bits from the address: 0x100 gives 0x400, which becomes
// 0xF0000400 at 0xF4001000. Vector load and store offsets are the 7-bit signed field times the
// access size: LQV's 0x7F is -1 * 16 = -16, LLV's 0x40 is -64 * 4 = -256, and LDV's 0x3F is 63 * 8
// = 504.
constexpr Case kCases[] = {
    // scalar unit
    {0x04001000, 0x00000000, "NOP"},
    {0x04001000, 0x00000040, "SLL\tR0, R0, 0x01"},
    {0x04001000, 0x00021080, "SLL\tV0, V0, 0x02"},
    {0x04001000, 0x000217C2, "SRL\tV0, V0, 0x1F"},
    {0x04001000, 0x00021843, "SRA\tV1, V0, 0x01"},
    {0x04001000, 0x00A41004, "SLLV\tV0, A0, A1"},
    {0x04001000, 0x00A41006, "SRLV\tV0, A0, A1"},
    {0x04001000, 0x00A41007, "SRAV\tV0, A0, A1"},
    {0x04001000, 0x03E00008, "JR\tRA"},
    {0x04001000, 0x0000000D, "BREAK\t0x00000"},
    {0x04001000, 0x03FFFFCD, "BREAK\t0xFFFFF"},
    {0x04001000, 0x00851020, "ADD\tV0, A0, A1"},
    {0x04001000, 0x00851023, "SUBU\tV0, A0, A1"},
    {0x04001000, 0x00851027, "NOR\tV0, A0, A1"},
    {0x04001000, 0x0085102A, "SLT\tV0, A0, A1"},
    {0x04001000, 0x0085102B, "SLTU\tV0, A0, A1"},
    {0x04001000, 0x03E0F809, "???"},  // JALR is not listed
    {0x04001000, 0x0000000C, "???"},  // nor SYSCALL
    {0x04001000, 0x08000100, "J\t0x00000400"},
    {0x04001000, 0x0C000100, "JAL\t0x00000400"},
    {0xF4001000, 0x0C000100, "JAL\t0xF0000400"},
    {0x04001000, 0x1000FFFF, "BEQ\tR0, R0, 0x04001000"},
    {0x04001000, 0x14A60003, "BNE\tA1, A2, 0x04001010"},
    {0x04001000, 0x18800002, "BLEZ\tA0, 0x0400100C"},
    {0x04001000, 0x1C80FFFE, "BGTZ\tA0, 0x04000FFC"},
    {0x04001000, 0x0440FFFF, "BLTZ\tV0, 0x04001000"},
    {0x04001000, 0x04410001, "BGEZ\tV0, 0x04001008"},
    {0x04001000, 0x04500001, "BLTZAL\tV0, 0x04001008"},
    {0x04001000, 0x04510001, "BGEZAL\tV0, 0x04001008"},
    {0x04001000, 0x04530001, "???"},  // BGEZALL
    {0x04001000, 0x2002FFFF, "ADDI\tV0, R0, 0xFFFF"},
    {0x04001000, 0x2402FFFF, "ADDIU\tV0, R0, 0xFFFF"},
    {0x04001000, 0x28820010, "SLTI\tV0, A0, 0x0010"},
    {0x04001000, 0x2C820010, "SLTIU\tV0, A0, 0x0010"},
    {0x04001000, 0x3082FFFF, "ANDI\tV0, A0, 0xFFFF"},
    {0x04001000, 0x34820001, "ORI\tV0, A0, 0x0001"},
    {0x04001000, 0x38820001, "XORI\tV0, A0, 0x0001"},
    {0x04001000, 0x3C028000, "LUI\tV0, 0x8000"},
    {0x04001000, 0x80820004, "LB\tV0, 0x0004(A0)"},
    {0x04001000, 0x8482FFFE, "LH\tV0, 0xFFFE(A0)"},
    {0x04001000, 0x8FBF0014, "LW\tRA, 0x0014(SP)"},
    {0x04001000, 0x90820004, "LBU\tV0, 0x0004(A0)"},
    {0x04001000, 0x94820004, "LHU\tV0, 0x0004(A0)"},
    {0x04001000, 0xA0820004, "SB\tV0, 0x0004(A0)"},
    {0x04001000, 0xA4820004, "SH\tV0, 0x0004(A0)"},
    {0x04001000, 0xAC820004, "SW\tV0, 0x0004(A0)"},
    {0x04001000, 0x88820004, "???"},  // LWL
    {0x04001000, 0xDC000000, "???"},  // LD
    // coprocessor 0
    {0x04001000, 0x40806000, "MTC0\tR0, dpc_clock"},
    {0x04001000, 0x40805800, "MTC0\tR0, dpc_status"},
    {0x04001000, 0x4080A000, "MTC0\tR0, rsp20"},
    {0x04001000, 0x40023800, "MFC0\tV0, sp_semaphore"},
    {0x04001000, 0x40020000, "MFC0\tV0, sp_mem_addr"},
    {0x04001000, 0x4002F800, "MFC0\tV0, rsp31"},
    {0x04001000, 0x40420000, "???"},
    {0x04001000, 0x42000018, "???"},
    // coprocessor 2 moves
    {0x04001000, 0x48022080, "MFC2\tV0, $v4[1]"},
    {0x04001000, 0x4882FF80, "MTC2\tV0, $v31[15]"},
    {0x04001000, 0x48423000, "CFC2\tV0, flag[2]"},
    {0x04001000, 0x48C23000, "CTC2\tV0, flag[2]"},
    {0x04001000, 0x48C20800, "CTC2\tV0, flag[1]"},
    {0x04001000, 0x48220000, "???"},
    {0x04001000, 0x49020000, "???"},
    // vector loads and stores
    {0x04001000, 0xC801207F, "LQV\t$v1[0], -16(R0)"},
    {0x04001000, 0xC8820001, "LBV\t$v2[0], 1(A0)"},
    {0x04001000, 0xC882087F, "LSV\t$v2[0], -2(A0)"},
    {0x04001000, 0xC8821040, "LLV\t$v2[0], -256(A0)"},
    {0x04001000, 0xC8821BBF, "LDV\t$v2[7], 504(A0)"},
    {0x04001000, 0xC8822D81, "LRV\t$v2[11], 16(A0)"},
    {0x04001000, 0xC8823781, "LPV\t$v2[15], 8(A0)"},
    {0x04001000, 0xC8823802, "LUV\t$v2[0], 16(A0)"},
    {0x04001000, 0xC8824001, "LHV\t$v2[0], 16(A0)"},
    {0x04001000, 0xC8824801, "LFV\t$v2[0], 16(A0)"},
    {0x04001000, 0xC8825001, "LWV\t$v2[0], 16(A0)"},
    {0x04001000, 0xC8825801, "LTV\t$v2[0], 16(A0)"},
    {0x04001000, 0xE8822001, "SQV\t$v2[0], 16(A0)"},
    {0x04001000, 0xEBBF5BFF, "STV\t$v31[7], -16(SP)"},
    // kinds past the table: no letter, offset unscaled
    {0x04001000, 0xC882607F, "L?V\t$v2[0], -1(A0)"},
    {0x04001000, 0xE882FF81, "S?V\t$v2[15], 1(A0)"},
    // vector computational, every element selector
    {0x04001000, 0x4A011880, "VMULF\t$v2, $v3, $v1"},
    {0x04001000, 0x4A211880, "VMULF ???"},
    {0x04001000, 0x4A411880, "VMULF\t$v2, $v3, $v1[0q]"},
    {0x04001000, 0x4A611880, "VMULF\t$v2, $v3, $v1[1q]"},
    {0x04001000, 0x4A811880, "VMULF\t$v2, $v3, $v1[0h]"},
    {0x04001000, 0x4AA11880, "VMULF\t$v2, $v3, $v1[1h]"},
    {0x04001000, 0x4AC11880, "VMULF\t$v2, $v3, $v1[2h]"},
    {0x04001000, 0x4AE11880, "VMULF\t$v2, $v3, $v1[3h]"},
    {0x04001000, 0x4B011880, "VMULF\t$v2, $v3, $v1[0]"},
    {0x04001000, 0x4BE11880, "VMULF\t$v2, $v3, $v1[7]"},
    {0x04001000, 0x4BFFFFC0, "VMULF\t$v31, $v31, $v31[7]"},
    // single-element forms
    {0x04001000, 0x4A6218F0, "VRCP\t$v3[3], $v2[3]"},
    {0x04001000, 0x4BE21831, "VRCPL\t$v0[3], $v2[7]"},
    {0x04001000, 0x4A621832, "VRCPH\t$v0[3], $v2[3]"},
    {0x04001000, 0x4B02F833, "VMOV\t$v0[7], $v2[0]"},
    {0x04001000, 0x4A621834, "VRSQ\t$v0[3], $v2[3]"},
    {0x04001000, 0x4A621835, "VRSQL\t$v0[3], $v2[3]"},
    {0x04001000, 0x4A621836, "VRSQH\t$v0[3], $v2[3]"},
    // undefined vector functions
    {0x04001000, 0x4A01189E, "???"},
    {0x04001000, 0x4A0118BB, "???"},
    {0x04001000, 0x4A2118BF, "???"},
    // undefined primaries
    {0x04001000, 0x44000000, "???"},
    {0x04001000, 0x4C000000, "???"},
    {0x04001000, 0xFC000000, "???"},
};

TEST(RspDisassembler, WordsGiveTheirTexts) {
  for (const Case& c : kCases) {
    // Both values are printed in hex on failure so that the fields of the word can be read off
    // directly.
    EXPECT_EQ(Disassemble(c.address, c.word), c.text)
        << std::hex << "word 0x" << c.word << " at 0x" << c.address;
  }
}

// Each vector function slot prints its own mnemonic (or ??? when empty),
// from the table of 64 functions.
TEST(RspDisassembler, EveryVectorFunctionHasItsMnemonic) {
  // Laid out eight per line in function-number order, so row r holds functions 8r..8r+7; nullptr
  // marks the slots 30, 31, 46, 47, 59 and 63 that have no mnemonic.
  const char* const mnemonics[64] = {
      "VMULF", "VMULU", "VRNDP", "VMULQ", "VMUDL", "VMUDM", "VMUDN", "VMUDH",  //
      "VMACF", "VMACU", "VRNDN", "VMACQ", "VMADL", "VMADM", "VMADN", "VMADH",  //
      "VADD",  "VSUB",  "VSUT",  "VABS",  "VADDC", "VSUBC", "VADDB", "VSUBB",  //
      "VACCB", "VSUCB", "VSAD",  "VSAC",  "VSUM",  "VSAW",  nullptr, nullptr,  //
      "VLT",   "VEQ",   "VNE",   "VGE",   "VCL",   "VCH",   "VCR",   "VMRG",   //
      "VAND",  "VNAND", "VOR",   "VNOR",  "VXOR",  "VNXOR", nullptr, nullptr,  //
      "VRCP",  "VRCPL", "VRCPH", "VMOV",  "VRSQ",  "VRSQL", "VRSQH", "VNOOP",  //
      "VEXTT", "VEXTQ", "VEXTN", nullptr, "VINST", "VINSQ", "VINSN", nullptr};
  // The element selector 9 lands in the 8..15 range and so prints as [1].
  for (uint32_t funct = 0; funct < 64; ++funct) {
    // vd 4, vs 5, vt 6, element selector 9 ([1]).
    const uint32_t word = 0x4A000000 | (9u << 21) | (6u << 16) | (5u << 11) | (4u << 6) | funct;
    std::string expected;
    if (mnemonics[funct] == nullptr) {
      expected = "???";
    } else if (funct >= 48 && funct <= 54) {
      // Functions 48..54 (VRCP through VRSQH) use the single-element form: the destination prints
      // with the vs field's low three bits as its element, so vs 5 gives $v4[5], and vs itself is
      // not printed as a register.
      expected = std::string(mnemonics[funct]) + "\t$v4[5], $v6[1]";
    } else {
      // Every other named function, VNOOP at 55 included, prints the three-register form with vt
      // carrying the selector.
      expected = std::string(mnemonics[funct]) + "\t$v4, $v5, $v6[1]";
    }
    // The address is 0 because no vector computational text depends on it.
    EXPECT_EQ(Disassemble(0, word), expected) << "funct " << funct;
  }
}

// Every slot of every table, with varied operand bits, gives some text,
// none longer than the 40 characters a caller is promised.
TEST(RspDisassembler, EverySlotGivesShortText) {
  // Zeros, all 26 low bits set, two alternating-bit patterns and a mixed value, so that each slot
  // is decoded with quite different register, immediate and selector fields.
  const uint32_t operandPatterns[] = {0x00000000, 0x03FFFFFF, 0x0155AAAA, 0x02AA5555, 0x0123ABCD};
  auto check = [](uint32_t word) {
    // 0x04001FFC is the last word of IMEM, so targets are formed from the top of the range.
    const std::string text = Disassemble(0x04001FFC, word);
    EXPECT_FALSE(text.empty()) << std::hex << "word 0x" << word;
    // Each text must fit the 40-character bound that callers size their buffers for.
    EXPECT_LE(text.size(), 40u) << text;
  };
  for (uint32_t bits : operandPatterns) {
    // Primary opcodes: the patterns never reach bit 26, so OR-ing op in leaves the opcode exactly
    // op.
    for (uint32_t op = 0; op < 64; ++op) check((op << 26) | bits);
    // With the opcode bits zero, the low six bits select the SPECIAL function.
    for (uint32_t funct = 0; funct < 64; ++funct) check((bits & ~63u) | funct);
    // Opcode 1 (REGIMM) is decoded by the rt field at bits 16..20, which is replaced with each of
    // its 32 values.
    for (uint32_t rt = 0; rt < 32; ++rt) check((1u << 26) | (bits & ~(31u << 16)) | (rt << 16));
    for (uint32_t rs = 0; rs < 32; ++rs) {
      // Opcodes 16 and 18, the coprocessor 0 and 2 groups, are decoded by the rs field at bits
      // 21..25.
      check((16u << 26) | (rs << 21) | (bits & 0x1FFFFF));
      check((18u << 26) | (rs << 21) | (bits & 0x1FFFFF));
    }
    for (uint32_t e = 0; e < 16; ++e) {
      for (uint32_t funct = 0; funct < 64; ++funct) {
        // 0x4A000000 is opcode 18 with bit 25 set, the vector computational group; the mask
        // 0x1FFFC0 keeps the register fields at bits 6..20 while the selector and the function are
        // swept.
        check(0x4A000000 | (e << 21) | (bits & 0x1FFFC0) | funct);
      }
    }
    for (uint32_t kind = 0; kind < 32; ++kind) {
      // Opcodes 50 and 58 are the vector load and store groups, whose kind sits at bits 11..15;
      // the sweep runs past the kinds that have a letter and so reaches the L?V and S?V texts.
      for (uint32_t op : {50u, 58u}) check((op << 26) | (bits & ~(31u << 11)) | (kind << 11));
    }
  }
}

}  // namespace
