// The S, D and W operations of the FPU, called directly: arithmetic with
// one rounding when the result is stored, conversions and their limits,
// comparisons and the register pairs of doubles.
#include "cpu/fpu.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "cpu/cpu_state.h"
#include "tests/cpu/program.h"

namespace {

// The fmt field values of the COP1 encoding; Cop1 shifts them into bits 21 to 25, and Execute
// picks the handler by them.
enum Format : uint32_t { S = 16, D = 17, W = 20, L = 21 };
enum Kind { Single, Double, Word };

// Operands sit in F2 (fs) and F4 (ft), the result in F6 (fd); doubles use
// the pairs F2/F3, F4/F5, F6/F7.
constexpr int kFs = 2, kFt = 4, kFd = 6;

uint32_t Cop1(Format format, uint32_t funct, int fs = kFs, int ft = kFt, int fd = kFd) {
  // The fields are ORed in without masking, so register numbers must stay below 32 and funct below
  // 64. With the defaults, ADD.S is 0x44000000 | 0x02000000 | 0x40000 | 0x1000 | 0x180 | 0 =
  // 0x46041180.
  return 0x44000000 | (format << 21) | (ft << 16) | (fs << 11) | (fd << 6) | funct;
}

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
// A float's 32 bits are widened with a zero upper half, so single patterns fit the 64-bit Case
// fields and compare equal to what Get returns for one register.
uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// A single or word value takes one register. A double puts its lower word in r and its upper word
// in the register Fpu::PairOf names, so operands sit where the FPU reads them.
void Put(Kind kind, int r, uint64_t bits) {
  cpu.FPR[r] = static_cast<uint32_t>(bits);
  if (kind == Double) cpu.FPR[Fpu::PairOf(r)] = static_cast<uint32_t>(bits >> 32);
}

// The mirror of Put: for a double, the paired register gives the upper 32 bits and r the lower.
uint64_t Get(Kind kind, int r) {
  if (kind != Double) return cpu.FPR[r];
  return (uint64_t{cpu.FPR[Fpu::PairOf(r)]} << 32) | cpu.FPR[r];
}

// Every format other than S, D and W goes to ExecuteL, so L needs no case of its own.
bool Execute(Format format, uint32_t word) {
  switch (format) {
    case S:
      return Fpu::ExecuteS(word);
    case D:
      return Fpu::ExecuteD(word);
    case W:
      return Fpu::ExecuteW(word);
    default:
      return Fpu::ExecuteL(word);
  }
}

// One row of the table: fs and ft are loaded as the source kind, and fd is read back as the result
// kind. Single-operand operations leave ft zero.
struct Case {
  const char* what;
  Format format;
  uint32_t funct;
  Kind source;
  uint64_t fs, ft;
  Kind result;
  uint64_t expected;
};

constexpr uint32_t ADD = 0, SUB = 1, MUL = 2, DIV = 3, SQRT = 4, ABS = 5, MOV = 6, NEG = 7;
constexpr uint32_t TRUNC_W = 13, CVT_S = 32, CVT_D = 33, CVT_W = 36;
// The word each conversion below expects when the rounded value does not fit in 32 signed bits, or
// when the source is infinite or NaN.
constexpr uint64_t kIndefinite = 0x80000000;
const double kInf = std::numeric_limits<double>::infinity();
const float kNanS = std::numeric_limits<float>::quiet_NaN();

// 1 + 2^-53 + 2^-64 rounds to 1 + 2^-53 in the 64-bit extended format (a
// tie broken to even) and then to 1.0 as a double (again a tie). Added
// straight in double precision it would round up to 1 + 2^-52.
const double kJustAboveHalfUlp = std::ldexp(1.0, -53) + std::ldexp(1.0, -64);

const Case kCases[] = {
    {"ADD.S", S, ADD, Single, Bits(1.5f), Bits(2.25f), Single, Bits(3.75f)},
    {"ADD.S rounds once, to even", S, ADD, Single, Bits(16777216.0f), Bits(3.0f), Single,
     Bits(16777220.0f)},
    {"SUB.S", S, SUB, Single, Bits(1.0f), Bits(3.0f), Single, Bits(-2.0f)},
    {"MUL.S", S, MUL, Single, Bits(1.5f), Bits(-4.0f), Single, Bits(-6.0f)},
    {"DIV.S", S, DIV, Single, Bits(1.0f), Bits(3.0f), Single, 0x3EAAAAAB},
    {"SQRT.S", S, SQRT, Single, Bits(2.0f), 0, Single, 0x3FB504F3},
    {"ABS.S of -0", S, ABS, Single, 0x80000000, 0, Single, 0},
    {"NEG.S of 0", S, NEG, Single, 0, 0, Single, 0x80000000},
    {"MOV.S copies bits", S, MOV, Single, 0x7FC12345, 0, Single, 0x7FC12345},
    {"ADD.D in extended precision", D, ADD, Double, Bits(1.0), Bits(kJustAboveHalfUlp), Double,
     Bits(1.0)},
    {"SUB.D", D, SUB, Double, Bits(0.5), Bits(2.0), Double, Bits(-1.5)},
    {"MUL.D", D, MUL, Double, Bits(1.5), Bits(-4.0), Double, Bits(-6.0)},
    {"DIV.D", D, DIV, Double, Bits(1.0), Bits(3.0), Double, 0x3FD5555555555555},
    {"SQRT.D", D, SQRT, Double, Bits(2.0), 0, Double, 0x3FF6A09E667F3BCD},
    {"ABS.D", D, ABS, Double, Bits(-2.5), 0, Double, Bits(2.5)},
    {"NEG.D", D, NEG, Double, Bits(2.5), 0, Double, Bits(-2.5)},
    {"MOV.D", D, MOV, Double, 0x123456789ABCDEF0, 0, Double, 0x123456789ABCDEF0},

    {"CVT.W.S 2.5", S, CVT_W, Single, Bits(2.5f), 0, Word, 2},
    {"CVT.W.S 3.5", S, CVT_W, Single, Bits(3.5f), 0, Word, 4},
    {"CVT.W.S -2.5", S, CVT_W, Single, Bits(-2.5f), 0, Word, 0xFFFFFFFE},
    {"CVT.W.S -3.5", S, CVT_W, Single, Bits(-3.5f), 0, Word, 0xFFFFFFFC},
    {"CVT.W.S 1.25", S, CVT_W, Single, Bits(1.25f), 0, Word, 1},
    {"TRUNC.W.S -2.7", S, TRUNC_W, Single, Bits(-2.7f), 0, Word, 0xFFFFFFFE},
    {"TRUNC.W.S 2.7", S, TRUNC_W, Single, Bits(2.7f), 0, Word, 2},
    {"CVT.W.S largest single below 2^31", S, CVT_W, Single, Bits(2147483520.0f), 0, Word,
     0x7FFFFF80},
    {"CVT.W.S -2^31 fits", S, CVT_W, Single, Bits(-2147483648.0f), 0, Word, 0x80000000},
    {"CVT.W.S 2^31 does not", S, CVT_W, Single, Bits(2147483648.0f), 0, Word, kIndefinite},
    {"CVT.W.S -3e9", S, CVT_W, Single, Bits(-3e9f), 0, Word, kIndefinite},
    {"CVT.W.S NaN", S, CVT_W, Single, Bits(kNanS), 0, Word, kIndefinite},
    {"TRUNC.W.S 3e9", S, TRUNC_W, Single, Bits(3e9f), 0, Word, kIndefinite},
    {"CVT.W.D 2.5", D, CVT_W, Double, Bits(2.5), 0, Word, 2},
    {"CVT.W.D 2147483646.5 to even", D, CVT_W, Double, Bits(2147483646.5), 0, Word, 0x7FFFFFFE},
    {"CVT.W.D 2147483647.5 rounds out of range", D, CVT_W, Double, Bits(2147483647.5), 0, Word,
     kIndefinite},
    {"TRUNC.W.D 2147483647.9", D, TRUNC_W, Double, Bits(2147483647.9), 0, Word, 0x7FFFFFFF},
    {"TRUNC.W.D -2147483648.9", D, TRUNC_W, Double, Bits(-2147483648.9), 0, Word, 0x80000000},
    {"TRUNC.W.D -2147483649.0", D, TRUNC_W, Double, Bits(-2147483649.0), 0, Word, kIndefinite},
    {"TRUNC.W.D infinity", D, TRUNC_W, Double, Bits(kInf), 0, Word, kIndefinite},

    {"CVT.S.D", D, CVT_S, Double, Bits(1.0 / 3.0), 0, Single, 0x3EAAAAAB},
    {"CVT.S.D overflows to infinity", D, CVT_S, Double, Bits(1e300), 0, Single, 0x7F800000},
    {"CVT.D.S", S, CVT_D, Single, Bits(0.1f), 0, Double, 0x3FB99999A0000000},
    {"CVT.S.W rounds to even", W, CVT_S, Word, 16777217, 0, Single, Bits(16777216.0f)},
    {"CVT.S.W -1", W, CVT_S, Word, 0xFFFFFFFF, 0, Single, Bits(-1.0f)},
    {"CVT.D.W -1", W, CVT_D, Word, 0xFFFFFFFF, 0, Double, Bits(-1.0)},
    {"CVT.D.W largest", W, CVT_D, Word, 0x7FFFFFFF, 0, Double, 0x41DFFFFFFFC00000},
};

class FpuTest : public ::testing::Test {
 protected:
  void SetUp() override { CpuTest::FreshProcessor(); }
};

TEST_F(FpuTest, Operations) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Every register gets a marker before each case, so a write the case should not make stays
    // visible. This matters above all for F7, the upper half of F6's pair.
    for (uint32_t& r : cpu.FPR) r = 0xDEADBEEF;
    Put(c.source, kFs, c.fs);
    Put(c.source, kFt, c.ft);
    // Cop1's defaults put fs in F2, ft in F4 and fd in F6, where Put and Get place them.
    EXPECT_TRUE(Execute(c.format, Cop1(c.format, c.funct)));
    EXPECT_EQ(Get(c.result, kFd), c.expected) << std::hex << Get(c.result, kFd);
    // Only a double result owns F7; single and word results must leave the marker there.
    if (c.result != Double) {
      EXPECT_EQ(cpu.FPR[kFd + 1], 0xDEADBEEFu) << "F7 untouched";
    }
    // FCR31 is not reset between cases, so a flag set by one case would fail every later one. The
    // check must hold even for the inexact, overflowing and NaN rows.
    EXPECT_EQ(cpu.FCR[31], 0u) << "no flags, no cause bits";
  }
}

TEST_F(FpuTest, ComparisonsSetOnlyTheConditionBit) {
  constexpr uint32_t EQ = 50, LT = 60, LE = 62;
  // The condition bit of FCR31, bit 23; the program test expects the same value after C.LT.S.
  constexpr uint32_t kCondition = 0x00800000;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Compare {
    Format format;
    uint32_t funct;
    double fs, ft;
    bool holds;
  };
  const Compare cases[] = {
      {S, EQ, 1, 1, true},   {S, EQ, 1, 2, false},  {S, EQ, nan, 1, true},
      {S, LT, 1, 2, true},   {S, LT, 2, 1, false},  {S, LT, 1, 1, false},
      {S, LT, 1, nan, true}, {S, LE, 1, 1, true},   {S, LE, 2, 1, false},
      {S, LE, nan, nan, true}, {D, EQ, 0.1, 0.1, true}, {D, LT, -1, 1, true},
      {D, LT, nan, 1, true}, {D, LE, 2, 1, false},
  };
  for (const Compare& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.format == S ? "S" : "D") << " funct " << c.funct << " "
                                    << c.fs << ", " << c.ft);
    const Kind kind = c.format == S ? Single : Double;
    // Single comparisons narrow the double operands to float first. The integral values convert
    // exactly, and NaN stays NaN.
    Put(kind, kFs, kind == Single ? Bits(static_cast<float>(c.fs)) : Bits(c.fs));
    Put(kind, kFt, kind == Single ? Bits(static_cast<float>(c.ft)) : Bits(c.ft));
    // Each comparison runs twice, once with the condition clear beforehand and once with it set,
    // with other bits present both times. This shows that a false result clears a condition left
    // set and that no other bit moves.
    for (const uint32_t before : {0x01000003u, 0x01000003u | kCondition}) {
      cpu.FCR[31] = before;
      EXPECT_TRUE(Execute(c.format, Cop1(c.format, c.funct)));
      EXPECT_EQ(cpu.FCR[31], (before & ~kCondition) | (c.holds ? kCondition : 0));
    }
  }
}

// 3.5 as a double is 0x400C000000000000. With fd 31, its zero lower word goes to F31 and its upper
// word to F0, while F1 must keep its marker. The CVT.S below then reads F31 as fs and has to see
// the same pair.
TEST_F(FpuTest, ADoubleInF31PairsItWithF0) {
  cpu.FPR[1] = 0x5A5A5A5A;
  Put(Double, kFs, Bits(1.5));
  Put(Double, kFt, Bits(2.0));
  ASSERT_TRUE(Fpu::ExecuteD(Cop1(D, ADD, kFs, kFt, 31)));
  EXPECT_EQ(cpu.FPR[31], 0u);
  EXPECT_EQ(cpu.FPR[0], 0x400C0000u) << "3.5's upper word";
  EXPECT_EQ(cpu.FPR[1], 0x5A5A5A5Au);
  // And read back as a source.
  ASSERT_TRUE(Fpu::ExecuteD(Cop1(D, CVT_S, 31, 0, kFd)));
  EXPECT_EQ(cpu.FPR[kFd], Bits(3.5f));
}

}  // namespace
