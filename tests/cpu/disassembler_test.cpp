// The R4300i disassembler: exact texts for every operand layout, symbol
// names in place of targets, and no slot of any table left without text.
#include "cpu/disassembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/symbols.h"

namespace {

using R4300Disassembler::Disassemble;

// One expectation: the exact text that disassembling word at address must give.
struct Case {
  // Only jump and branch targets depend on this, so most cases use 0x80000000 and differ only in
  // the word.
  uint32_t address;
  uint32_t word;
  const char* text;
};

class R4300DisassemblerTest : public ::testing::Test {
 protected:
  // Symbols are cleared before and after each test, so a name defined in one test cannot replace a
  // numeric target that kCases expects.
  void SetUp() override { Symbols::ClearSymbols(); }
  void TearDown() override { Symbols::ClearSymbols(); }

  // Registers a symbol at address under the given name; names defined later at the same address
  // are expected to win.
  static void Define(uint32_t address, const char* name) {
    Symbols::Symbol* symbol = Symbols::AddSymbol();
    symbol->address = address;
    symbol->name = name;
  }
};

// Worked targets: J 0x08000010 at 0xA4000040 shifts its field 0x10 left two to 0x40 and keeps the
// address's top four bits, giving 0xA0000040. BNE 0x14A60003 at 0x80000000 adds offset 3 times
// four to the next address, 0x80000004 + 12 = 0x80000010. BEQ with offset 0 at 0xFFFFFFFC wraps to
// 0x00000000. Immediates print as four hex digits, BREAK and SYSCALL codes as five.
constexpr Case kCases[] = {
    // SPECIAL
    {0x80000000, 0x00000000, "NOP"},
    {0x80000000, 0x00021080, "SLL\tV0, V0, 0x02"},
    {0x80000000, 0x00000040, "SLL\tR0, R0, 0x01"},
    {0x80000000, 0x00021843, "SRA\tV1, V0, 0x01"},
    {0x80000000, 0x000217FA, "DSRL\tV0, V0, 0x1F"},
    {0x80000000, 0x0002183F, "DSRA32\tV1, V0, 0x00"},
    {0x80000000, 0x00A41004, "SLLV\tV0, A0, A1"},
    {0x80000000, 0x00A41016, "DSRLV\tV0, A0, A1"},
    {0x80000000, 0x00A41017, "DSRAV\tV0, A0, A1"},
    {0x80000000, 0x03E00008, "JR\tRA"},
    {0x80000000, 0x03E0F809, "JALR\tRA"},
    {0x80000000, 0x00600809, "JALR\tAT, V1"},
    {0x80000000, 0x0000000C, "SYSCALL\t0x00000"},
    {0x80000000, 0x0007000D, "BREAK\t0x01C00"},
    {0x80000000, 0x03FFFFCD, "BREAK\t0xFFFFF"},
    {0x80000000, 0x0000000F, "SYNC"},
    {0x80000000, 0x00001010, "MFHI\tV0"},
    {0x80000000, 0x00001812, "MFLO\tV1"},
    {0x80000000, 0x00400011, "MTHI\tV0"},
    {0x80000000, 0x00400013, "MTLO\tV0"},
    {0x80000000, 0x00850018, "MULT\tA0, A1"},
    {0x80000000, 0x0085001F, "DDIVU\tA0, A1"},
    {0x80000000, 0x00850034, "TEQ\tA0, A1"},
    {0x80000000, 0x00850036, "TNE\tA0, A1"},
    {0x80000000, 0x00851021, "ADDU\tV0, A0, A1"},
    {0x80000000, 0x00851027, "NOR\tV0, A0, A1"},
    {0x80000000, 0x0085102B, "SLTU\tV0, A0, A1"},
    {0x80000000, 0x0085102F, "DSUBU\tV0, A0, A1"},
    {0x80000000, 0x00000001, "???"},
    {0x80000000, 0x00000035, "???"},
    // jumps and branches
    {0x80001000, 0x0C000400, "JAL\t0x80001000"},
    {0xA4000040, 0x08000010, "J\t0xA0000040"},
    {0x80002000, 0x1000FFFF, "BEQ\tR0, R0, 0x80002000"},
    {0x80000000, 0x14A60003, "BNE\tA1, A2, 0x80000010"},
    {0x80000100, 0x5022FFFE, "BEQL\tAT, V0, 0x800000FC"},
    {0x80000000, 0x18800002, "BLEZ\tA0, 0x8000000C"},
    {0x00000000, 0x5FE00001, "BGTZL\tRA, 0x00000008"},
    {0x00001000, 0x0440FFFF, "BLTZ\tV0, 0x00001000"},
    {0x80000000, 0x04730004, "BGEZALL\tV1, 0x80000014"},
    {0xFFFFFFFC, 0x10000000, "BEQ\tR0, R0, 0x00000000"},
    // trap-immediates show their immediate, not an address
    {0x80000000, 0x04A8FFF0, "TGEI\tA1, 0xFFF0"},
    {0x80000000, 0x04A9FFF0, "TGEIU\tA1, 0xFFF0"},
    {0x80000000, 0x040A0001, "TLTI\tR0, 0x0001"},
    {0x80000000, 0x040B0001, "TLTIU\tR0, 0x0001"},
    {0x80000000, 0x040C0000, "TEQI\tR0, 0x0000"},
    {0x80000000, 0x040E1234, "TNEI\tR0, 0x1234"},
    {0x80000000, 0x04040000, "???"},
    // immediates, loads and stores
    {0x80000000, 0x27BDFFE8, "ADDIU\tSP, SP, 0xFFE8"},
    {0x80000000, 0x64850001, "DADDIU\tA1, A0, 0x0001"},
    {0x80000000, 0x3C088000, "LUI\tT0, 0x8000"},
    {0x80000000, 0x8FBF0014, "LW\tRA, 0x0014(SP)"},
    {0x80000000, 0x8FA4FFF0, "LW\tA0, 0xFFF0(SP)"},
    {0x80000000, 0xC7A20010, "LWC1\tV0, 0x0010(SP)"},
    {0x80000000, 0xFFBF0008, "SD\tRA, 0x0008(SP)"},
    {0x80000000, 0xBC900000, "CACHE\tS0, 0x0000(A0)"},
    {0x80000000, 0xCC000000, "PREF\tR0, 0x0000(R0)"},
    {0x80000000, 0x6BA40004, "LDL\tA0, 0x0004(SP)"},
    {0x80000000, 0xF3A40004, "SCD\tA0, 0x0004(SP)"},
    // COP0
    {0x80000000, 0x40806000, "MTC0\tR0, Status"},
    {0x80000000, 0x40024800, "MFC0\tV0, Count"},
    {0x80000000, 0x40A2F000, "DMTC0\tV0, ErrorEPC"},
    {0x80000000, 0x40423800, "CFC0\tV0, r7"},
    {0x80000000, 0x42000018, "ERET"},
    {0x80000000, 0x42000001, "TLBR"},
    {0x80000000, 0x42000002, "TLBWI"},
    {0x80000000, 0x42000006, "TLBWR"},
    {0x80000000, 0x42000008, "TLBP"},
    {0x80000000, 0x42000003, "COP0 ???"},
    {0x80000000, 0x40600000, "COP0 ???"},
    // COP1
    {0x80000000, 0x44022000, "MFC1\tV0, F4"},
    {0x80000000, 0x44820800, "MTC1\tV0, F1"},
    {0x80000000, 0x4442F800, "CFC1\tV0, FCSR"},
    {0x80000000, 0x44C20000, "CTC1\tV0, Impl_Rev"},
    {0x80000000, 0x44C2F000, "CTC1\tV0, fp30"},
    {0x80000000, 0x44220000, "COP1 ???"},  // DMFC1
    {0x80000000, 0x44A20000, "COP1 ???"},  // DMTC1
    {0x80000000, 0x45200000, "COP1 ???"},
    {0x80000000, 0x45000003, "BC1F\t0x80000010"},
    {0x80000000, 0x45010003, "BC1T\t0x80000010"},
    {0x80000000, 0x45020000, "BC1FL\t0x80000004"},
    {0x80000000, 0x4503FFFF, "BC1TL\t0x80000000"},
    {0x80000000, 0x46020800, "ADD.S\tF0, F1, F2"},
    {0x80000000, 0x46241183, "DIV.D\tF6, F2, F4"},
    {0x80000000, 0x46001004, "SQRT.S\tF0, F2"},
    {0x80000000, 0x46201107, "NEG.D\tF4, F2"},
    {0x80000000, 0x4620110D, "TRUNC.W.D\tF4,F2"},
    {0x80000000, 0x4600110D, "TRUNC.W.S\tF4, F2"},
    {0x80000000, 0x46201109, "TRUNC.L.D\tF4, F2"},
    {0x80000000, 0x4620110F, "FLOOR.W.D\tF4, F2"},
    {0x80000000, 0x460010A1, "CVT.D.S\tF2, F2"},
    {0x80000000, 0x462010A0, "CVT.S.D\tF2, F2"},
    {0x80000000, 0x462010A4, "CVT.W.D\tF2, F2"},
    {0x80000000, 0x460010A5, "CVT.L.S\tF2, F2"},
    {0x80000000, 0x460010A0, "COP1 ???"},  // CVT.S.S
    {0x80000000, 0x462010A1, "COP1 ???"},  // CVT.D.D
    {0x80000000, 0x46020032, "C.EQ.S\tF0, F2"},
    {0x80000000, 0x4622003F, "C.NGT.D\tF0, F2"},
    {0x80000000, 0x46220030, "C.F.D\tF0, F2"},
    {0x80000000, 0x468010A0, "CVT.S.W\tF2, F2"},
    {0x80000000, 0x468010A1, "CVT.D.W\tF2, F2"},
    {0x80000000, 0x46A010A0, "CVT.S.L\tF2, F2"},
    {0x80000000, 0x46A010A1, "CVT.D.L\tF2, F2"},
    {0x80000000, 0x46800000, "COP1 ???"},
    {0x80000000, 0x46A00004, "COP1 ???"},
    // undefined and reserved primaries
    {0x80000000, 0x48000000, "COP2 ???"},
    {0x80000000, 0x4A000018, "COP2 ???"},
    {0x80000000, 0x4C000000, "-RESERVED-"},
    {0x80000000, 0xEC000000, "-RESERVED-"},
    {0x80000000, 0x70000000, "???"},
    {0x80000000, 0x7C000000, "???"},
};

// EXPECT rather than ASSERT, so every wrong case is reported with its word and address, not only
// the first.
TEST_F(R4300DisassemblerTest, WordsGiveTheirTexts) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Disassemble(c.address, c.word), c.text)
        << std::hex << "word 0x" << c.word << " at 0x" << c.address;
  }
}

// The target 0x80001000 is reached by JAL and J from 0x80001000; 0x80000010 is reached by the
// branches with offset 3 from 0x80000000.
TEST_F(R4300DisassemblerTest, SymbolsReplaceJumpAndBranchTargets) {
  Define(0x80001000, "main");
  Define(0x80000010, "loop");
  // JAL field 0x400 shifted left two is 0x1000, joined with the top nibble 0x8, giving 0x80001000,
  // which is main.
  EXPECT_EQ(Disassemble(0x80001000, 0x0C000400), "JAL\tmain");
  EXPECT_EQ(Disassemble(0x80001000, 0x08000400), "J\tmain");
  EXPECT_EQ(Disassemble(0x80000000, 0x14A60003), "BNE\tA1, A2, loop");
  // BLTZAL is a REGIMM form (rt 0x10); its offset 3 gives 0x80000004 + 12 = 0x80000010, the same
  // target as the BNE above.
  EXPECT_EQ(Disassemble(0x80000000, 0x04100003), "BLTZAL\tR0, loop");
  EXPECT_EQ(Disassemble(0x80000000, 0x45000003), "BC1F\tloop");
  // Only targets: immediates, offsets and trap-immediates stay numbers.
  EXPECT_EQ(Disassemble(0x80000000, 0x24021000), "ADDIU\tV0, R0, 0x1000");
  // Its immediate 0x0003 plus the address would not name loop either; TEQI is expected to print
  // the immediate whatever symbols exist.
  EXPECT_EQ(Disassemble(0x80000000, 0x04CC0003), "TEQI\tA2, 0x0003");
  // A target without a symbol stays a number.
  EXPECT_EQ(Disassemble(0x80000000, 0x14A60004), "BNE\tA1, A2, 0x80000014");
}

// Two definitions at one address; the one added last is expected in the text.
TEST_F(R4300DisassemblerTest, NewestSymbolAtAnAddressWins) {
  Define(0x80001000, "old");
  Define(0x80001000, "new");
  EXPECT_EQ(Disassemble(0x80001000, 0x0C000400), "JAL\tnew");
}

// A 300-character name must come out whole, so the text cannot pass through any buffer shorter
// than the name.
TEST_F(R4300DisassemblerTest, LongSymbolNamesAreNotCut) {
  const std::string name(300, 'x');
  Define(0x80001000, name.c_str());
  EXPECT_EQ(Disassemble(0x80001000, 0x0C000400), "JAL\t" + name);
}

// Every slot of every table, with varied operand bits, gives some text.
TEST_F(R4300DisassemblerTest, EverySlotGivesText) {
  // All fit in the low 26 bits, so OR-ing an opcode into bits 26 to 31 never overlaps them: none,
  // every operand bit, two alternating patterns and a mixed one.
  const uint32_t operandPatterns[] = {0x00000000, 0x03FFFFFF, 0x0155AAAA, 0x02AA5555, 0x0123ABCD};
  auto check = [](uint32_t word) {
    const std::string text = Disassemble(0x80000400, word);
    EXPECT_FALSE(text.empty()) << std::hex << "word 0x" << word;
    // An embedded NUL would mean a fixed buffer was copied whole into the string past its
    // terminator.
    EXPECT_EQ(text.find('\0'), std::string::npos);
  };
  for (uint32_t bits : operandPatterns) {
    // Every one of the 64 primary opcodes, reserved ones included.
    for (uint32_t op = 0; op < 64; ++op) check((op << 26) | bits);
    // Opcode 0 (SPECIAL) with the pattern's low six bits replaced by each funct.
    for (uint32_t funct = 0; funct < 64; ++funct) check((bits & ~63u) | funct);  // SPECIAL
    // Opcode 1 (REGIMM) selects by rt, bits 16 to 20, which are cleared from the pattern and set
    // to each value.
    for (uint32_t rt = 0; rt < 32; ++rt) check((1u << 26) | (bits & ~(31u << 16)) | (rt << 16));
    for (uint32_t rs = 0; rs < 32; ++rs) {
      // Opcodes 16, 17 and 18 (COP0, COP1, COP2), each with every rs in bits 21 to 25; the mask
      // keeps only bits 0 to 20 of the pattern.
      for (uint32_t cop : {16u, 17u, 18u}) {
        check((cop << 26) | (rs << 21) | (bits & 0x1FFFFF));
      }
    }
    for (uint32_t funct = 0; funct < 64; ++funct) {
      // 0x42000000 is COP0 with bit 25 set, the function form; the mask drops rs and the low six
      // bits so funct alone picks the slot.
      check(0x42000000 | (bits & 0x1FFFC0) | funct);  // COP0 functions
      // 0x44000000 is COP1; fmt in bits 21 to 25 picks S, D, W or L, each tried with every funct.
      for (uint32_t fmt : {16u, 17u, 20u, 21u}) {     // COP1 S, D, W, L
        check(0x44000000 | (fmt << 21) | (bits & 0x1FFFC0) | funct);
      }
    }
    // 0x45000000 is COP1 with rs 8, the branch form; bits 16 and 17 give BC1F, BC1T, BC1FL and
    // BC1TL, as the COP1 cases show.
    for (uint32_t cond = 0; cond < 4; ++cond) {
      check(0x45000000 | (cond << 16) | (bits & 0xFFFF));
    }
  }
}

}  // namespace
