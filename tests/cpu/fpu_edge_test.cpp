// The FPU on the operands where the host's FPU is slow: denormals,
// infinities, NaNs, zeros, the ends of each format's range and halfway
// cases, in both formats, for every arithmetic operation, comparison and
// conversion. Each result is compared with the arithmetic the FPU has
// always done (cpu/fpu.cpp): the operands taken into the host's
// extended precision, the operation done there, the result rounded to
// nearest into its format. The reference is that arithmetic as the FPU did
// it before it learned to avoid the host's microcode, to the instruction:
// the four operations of doubles on the x87 unit, the first operand loaded
// onto its stack and the second taken from memory, those of singles with
// the host's single-precision instructions (the compiler narrowed them, as
// extended precision rounded once into a single is the single result), and
// the rest as written in C++. Which NaN a result is depends on exactly
// that. The host computes the reference, slowly, in its microcode.
#include "cpu/fpu.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "tests/cpu/program.h"

namespace {

constexpr uint32_t kS = 16, kD = 17, kW = 20;
constexpr uint32_t ADD = 0, SUB = 1, MUL = 2, DIV = 3, SQRT = 4, ABS = 5, MOV = 6, NEG = 7;
constexpr uint32_t TRUNC_W = 13, CVT_S = 32, CVT_D = 33, CVT_W = 36, C_EQ = 50, C_LT = 60,
                   C_LE = 62;
constexpr uint32_t kCondition = 0x00800000;

// Operands in F2 (fs) and F4 (ft), the result in F6 (fd).
constexpr int kFs = 2, kFt = 4, kFd = 6;

uint32_t Word(uint32_t format, uint32_t funct) {
  return 0x44000000 | (format << 21) | (kFt << 16) | (kFs << 11) | (kFd << 6) | funct;
}

// --- the reference: extended precision, rounded once ---------------------------------

double TwoOperands(uint32_t funct, double s, double t) {
  double r;
  switch (funct) {
    case ADD:
      asm("fldl %1\n\tfaddl %2\n\tfstpl %0" : "=m"(r) : "m"(s), "m"(t) : "st");
      break;
    case SUB:
      asm("fldl %1\n\tfsubl %2\n\tfstpl %0" : "=m"(r) : "m"(s), "m"(t) : "st");
      break;
    case MUL:
      asm("fldl %1\n\tfmull %2\n\tfstpl %0" : "=m"(r) : "m"(s), "m"(t) : "st");
      break;
    default:
      asm("fldl %1\n\tfdivl %2\n\tfstpl %0" : "=m"(r) : "m"(s), "m"(t) : "st");
      break;
  }
  return r;
}

float TwoOperands(uint32_t funct, float s, float t) {
  float r = s;
  switch (funct) {
    case ADD:
      asm("addss %1, %0" : "+x"(r) : "xm"(t));
      break;
    case SUB:
      asm("subss %1, %0" : "+x"(r) : "xm"(t));
      break;
    case MUL:
      asm("mulss %1, %0" : "+x"(r) : "xm"(t));
      break;
    default:
      asm("divss %1, %0" : "+x"(r) : "xm"(t));
      break;
  }
  return r;
}

template <typename T>
T Arithmetic(uint32_t funct, T s, T t) {
  const long double a = s;
  switch (funct) {
    case ADD:
    case SUB:
    case MUL:
    case DIV:
      return TwoOperands(funct, s, t);
    case SQRT:
      return static_cast<T>(std::sqrt(a));
    case ABS:
      return std::fabs(s);
    case MOV:
      return s;
    default:
      return -s;
  }
}

uint32_t ToWord(long double value, bool truncate) {
  if (std::isnan(value)) return 0x80000000;
  const long double rounded = truncate ? std::truncl(value) : std::nearbyintl(value);
  if (rounded < -2147483648.0L || rounded > 2147483647.0L) return 0x80000000;
  return static_cast<uint32_t>(static_cast<int32_t>(rounded));
}

template <typename T>
bool Compare(uint32_t funct, T s, T t) {
  const long double a = s;
  const long double b = t;
  if (std::isunordered(a, b)) return true;
  if (funct == C_EQ) return a == b;
  if (funct == C_LT) return a < b;
  return a <= b;
}

// --- the operands ---------------------------------------------------------------------

// Both signs of each.
std::vector<uint64_t> WithSigns(const std::vector<uint64_t>& magnitudes, uint64_t sign) {
  std::vector<uint64_t> all;
  for (const uint64_t m : magnitudes) {
    all.push_back(m);
    all.push_back(m | sign);
  }
  return all;
}

std::vector<uint64_t> DoubleEdges() {
  return WithSigns(
      {
          0,                      // zero
          0x0000000000000001,     // the smallest denormal
          0x0000000000000003,     // denormals whose halves are ties
          0x0000000080000001,
          0x0008000000000000,     // half the smallest normal
          0x000FFFFFFFFFFFFF,     // the largest denormal
          0x0010000000000000,     // the smallest normal
          0x0010000000000001,
          0x001FFFFFFFFFFFFF,
          0x1FF0000000000000,     // about 2^-512: squares are denormal
          0x2000000000000001,
          0x3CA0000000000000,     // 2^-53: 1 plus it is a tie
          0x3CA0000000000001,
          0x3CB0000000000000,     // 2^-52
          0x3FD5555555555555,     // 1/3
          0x3FF0000000000000,     // 1
          0x3FF0000000000001,     // 1 + 2^-52
          0x3FF8000000000000,     // 1.5
          0x4008000000000000,     // 3
          0x4340000000000000,     // 2^53
          0x5FEFFFFFFFFFFFFF,     // about 2^511: squares are near the top
          0x7FE0000000000000,     // 2^1023
          0x7FEFFFFFFFFFFFFF,     // the largest double
          0x7FF0000000000000,     // infinity
          0x7FF0000000000001,     // signalling NaNs
          0x7FF4000000000000,
          0x7FF8000000000000,     // quiet NaNs, with and without payloads
          0x7FF8000000000001,
          0x7FFFFFFFFFFFFFFF,
      },
      0x8000000000000000);
}

std::vector<uint64_t> SingleEdges() {
  return WithSigns(
      {
          0,
          0x00000001,  // the smallest denormal
          0x00000003,
          0x00400000,  // half the smallest normal
          0x007FFFFF,  // the largest denormal
          0x00800000,  // the smallest normal
          0x00800001,
          0x1F800000,  // 2^-64: squares are denormal
          0x33800000,  // 2^-24: 1 plus it is a tie
          0x33800001,
          0x3EAAAAAB,  // 1/3
          0x3F800000,  // 1
          0x3F800001,
          0x3FC00000,  // 1.5
          0x4B800000,  // 2^24
          0x5F7FFFFF,  // about 2^63: squares are near the top
          0x7F000000,  // 2^127
          0x7F7FFFFF,  // the largest single
          0x7F800000,  // infinity
          0x7F800001,  // signalling NaNs
          0x7FA00000,
          0x7FC00000,  // quiet NaNs
          0x7FC00001,
          0x7FFFFFFF,
      },
      0x80000000);
}

// Operands picked at random, most of them near the ends of the range: a
// random sign, fraction and exponent, the exponent mostly among the lowest
// and highest few.
std::vector<uint64_t> RandomOperands(int count, int fractionBits, int exponentBits,
                                     uint32_t seed) {
  std::mt19937_64 random(seed);
  const uint64_t maxExponent = (uint64_t{1} << exponentBits) - 1;
  std::vector<uint64_t> all;
  for (int i = 0; i < count; ++i) {
    const uint64_t pick = random();
    uint64_t exponent;
    switch (pick % 6) {
      case 0:
        exponent = 0;
        break;
      case 1:
        exponent = 1 + (pick >> 8) % 3;
        break;
      case 2:
        exponent = maxExponent;
        break;
      case 3:
        exponent = maxExponent - 1 - (pick >> 8) % 3;
        break;
      default:
        exponent = (pick >> 8) % (maxExponent + 1);
        break;
    }
    uint64_t fraction = random() & ((uint64_t{1} << fractionBits) - 1);
    // Short fractions make exact results and ties.
    if ((pick >> 40) % 3 == 0) fraction &= ~((uint64_t{1} << (fractionBits / 2)) - 1);
    const uint64_t sign = (pick >> 50) & 1;
    all.push_back((sign << (fractionBits + exponentBits)) | (exponent << fractionBits) | fraction);
  }
  return all;
}

// --- running one word ---------------------------------------------------------------------

class FpuEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override { CpuTest::FreshProcessor(); }

  static void PutSingle(int r, uint32_t bits) { cpu.FPR[r] = bits; }
  static void PutDouble(int r, uint64_t bits) {
    cpu.FPR[r] = static_cast<uint32_t>(bits);
    cpu.FPR[Fpu::PairOf(r)] = static_cast<uint32_t>(bits >> 32);
  }
  static uint64_t GetDouble(int r) {
    return (uint64_t{cpu.FPR[Fpu::PairOf(r)]} << 32) | cpu.FPR[r];
  }

  // The failures of one operation are reported once each, with their
  // operands, up to a few.
  void Check(bool same, const std::string& what) {
    if (same) return;
    ++failures_;
    if (failures_ <= 20) ADD_FAILURE() << what;
  }
  int failures_ = 0;
};

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

TEST_F(FpuEdgeTest, DoublesGiveTheBitsOfExtendedPrecisionRoundedOnce) {
  std::vector<uint64_t> operands = DoubleEdges();
  const std::vector<uint64_t> random = RandomOperands(600, 52, 11, 20240531);
  operands.insert(operands.end(), random.begin(), random.end());
  for (const uint64_t s : operands) {
    const double ds = std::bit_cast<double>(s);
    // One-operand operations and the conversions.
    for (const uint32_t funct : {SQRT, ABS, MOV, NEG}) {
      PutDouble(kFs, s);
      ASSERT_TRUE(Fpu::ExecuteD(Word(kD, funct)));
      const uint64_t want = std::bit_cast<uint64_t>(Arithmetic<double>(funct, ds, 0));
      Check(GetDouble(kFd) == want, "funct " + std::to_string(funct) + " of " + Hex(s) +
                                        ": " + Hex(GetDouble(kFd)) + ", was " + Hex(want));
    }
    for (const uint32_t funct : {TRUNC_W, CVT_W}) {
      PutDouble(kFs, s);
      ASSERT_TRUE(Fpu::ExecuteD(Word(kD, funct)));
      const uint32_t want = ToWord(ds, funct == TRUNC_W);
      Check(cpu.FPR[kFd] == want, "funct " + std::to_string(funct) + " of " + Hex(s) + ": " +
                                      Hex(cpu.FPR[kFd]) + ", was " + Hex(want));
    }
    PutDouble(kFs, s);
    ASSERT_TRUE(Fpu::ExecuteD(Word(kD, CVT_S)));
    const uint32_t single = std::bit_cast<uint32_t>(static_cast<float>(ds));
    Check(cpu.FPR[kFd] == single,
          "CVT.S.D of " + Hex(s) + ": " + Hex(cpu.FPR[kFd]) + ", was " + Hex(single));
    // Two operands: every edge against every operand.
    for (const uint64_t t : DoubleEdges()) {
      const double dt = std::bit_cast<double>(t);
      for (const uint32_t funct : {ADD, SUB, MUL, DIV}) {
        PutDouble(kFs, s);
        PutDouble(kFt, t);
        ASSERT_TRUE(Fpu::ExecuteD(Word(kD, funct)));
        const uint64_t want = std::bit_cast<uint64_t>(Arithmetic<double>(funct, ds, dt));
        Check(GetDouble(kFd) == want, "funct " + std::to_string(funct) + " of " + Hex(s) +
                                          ", " + Hex(t) + ": " + Hex(GetDouble(kFd)) +
                                          ", was " + Hex(want));
      }
      for (const uint32_t funct : {C_EQ, C_LT, C_LE}) {
        PutDouble(kFs, s);
        PutDouble(kFt, t);
        ASSERT_TRUE(Fpu::ExecuteD(Word(kD, funct)));
        const bool want = Compare<double>(funct, ds, dt);
        Check(((cpu.FCR[31] & kCondition) != 0) == want,
              "funct " + std::to_string(funct) + " of " + Hex(s) + ", " + Hex(t));
      }
    }
  }
  EXPECT_EQ(failures_, 0);
}

TEST_F(FpuEdgeTest, SinglesGiveTheBitsOfExtendedPrecisionRoundedOnce) {
  std::vector<uint64_t> operands = SingleEdges();
  const std::vector<uint64_t> random = RandomOperands(600, 23, 8, 19960623);
  operands.insert(operands.end(), random.begin(), random.end());
  for (const uint64_t s64 : operands) {
    const uint32_t s = static_cast<uint32_t>(s64);
    const float fs = std::bit_cast<float>(s);
    for (const uint32_t funct : {SQRT, ABS, MOV, NEG}) {
      PutSingle(kFs, s);
      ASSERT_TRUE(Fpu::ExecuteS(Word(kS, funct)));
      const uint32_t want = std::bit_cast<uint32_t>(Arithmetic<float>(funct, fs, 0));
      Check(cpu.FPR[kFd] == want, "funct " + std::to_string(funct) + " of " + Hex(s) + ": " +
                                      Hex(cpu.FPR[kFd]) + ", was " + Hex(want));
    }
    for (const uint32_t funct : {TRUNC_W, CVT_W}) {
      PutSingle(kFs, s);
      ASSERT_TRUE(Fpu::ExecuteS(Word(kS, funct)));
      const uint32_t want = ToWord(fs, funct == TRUNC_W);
      Check(cpu.FPR[kFd] == want, "funct " + std::to_string(funct) + " of " + Hex(s));
    }
    PutSingle(kFs, s);
    ASSERT_TRUE(Fpu::ExecuteS(Word(kS, CVT_D)));
    const uint64_t wide = std::bit_cast<uint64_t>(static_cast<double>(fs));
    Check(GetDouble(kFd) == wide,
          "CVT.D.S of " + Hex(s) + ": " + Hex(GetDouble(kFd)) + ", was " + Hex(wide));
    for (const uint64_t t64 : SingleEdges()) {
      const uint32_t t = static_cast<uint32_t>(t64);
      const float ft = std::bit_cast<float>(t);
      for (const uint32_t funct : {ADD, SUB, MUL, DIV}) {
        PutSingle(kFs, s);
        PutSingle(kFt, t);
        ASSERT_TRUE(Fpu::ExecuteS(Word(kS, funct)));
        const uint32_t want = std::bit_cast<uint32_t>(Arithmetic<float>(funct, fs, ft));
        Check(cpu.FPR[kFd] == want, "funct " + std::to_string(funct) + " of " + Hex(s) + ", " +
                                        Hex(t) + ": " + Hex(cpu.FPR[kFd]) + ", was " + Hex(want));
      }
      for (const uint32_t funct : {C_EQ, C_LT, C_LE}) {
        PutSingle(kFs, s);
        PutSingle(kFt, t);
        ASSERT_TRUE(Fpu::ExecuteS(Word(kS, funct)));
        Check(((cpu.FCR[31] & kCondition) != 0) == Compare<float>(funct, fs, ft),
              "funct " + std::to_string(funct) + " of " + Hex(s) + ", " + Hex(t));
      }
    }
  }
  EXPECT_EQ(failures_, 0);
}

// The words the interpreter decodes into operations of their own (the four
// operations, the comparisons and MOV) run the same arithmetic as the word
// handed to the format whole.
TEST_F(FpuEdgeTest, DecodedOperationsMatchTheWholeWords) {
  const std::vector<uint64_t> edges = DoubleEdges();
  for (const uint64_t s : edges) {
    for (const uint64_t t : edges) {
      struct Pair {
        void (*decoded)(int, int, int);
        uint32_t funct;
      };
      for (const Pair& op : {Pair{Fpu::AddD, ADD}, Pair{Fpu::SubD, SUB}, Pair{Fpu::MulD, MUL},
                             Pair{Fpu::DivD, DIV}}) {
        PutDouble(kFs, s);
        PutDouble(kFt, t);
        ASSERT_TRUE(Fpu::ExecuteD(Word(kD, op.funct)));
        const uint64_t whole = GetDouble(kFd);
        PutDouble(kFd, 0);
        op.decoded(kFd, kFs, kFt);
        Check(GetDouble(kFd) == whole, "funct " + std::to_string(op.funct) + " of " + Hex(s) +
                                           ", " + Hex(t));
      }
      const uint32_t ls = static_cast<uint32_t>(s >> 32), lt = static_cast<uint32_t>(t >> 32);
      for (const Pair& op : {Pair{Fpu::AddS, ADD}, Pair{Fpu::SubS, SUB}, Pair{Fpu::MulS, MUL},
                             Pair{Fpu::DivS, DIV}}) {
        PutSingle(kFs, ls);
        PutSingle(kFt, lt);
        ASSERT_TRUE(Fpu::ExecuteS(Word(kS, op.funct)));
        const uint32_t whole = cpu.FPR[kFd];
        cpu.FPR[kFd] = 0;
        op.decoded(kFd, kFs, kFt);
        Check(cpu.FPR[kFd] == whole, "single funct " + std::to_string(op.funct) + " of " +
                                         Hex(ls) + ", " + Hex(lt));
      }
      const uint32_t conditions[] = {C_EQ, C_LT, C_LE};
      for (int condition = 1; condition <= 3; ++condition) {
        PutDouble(kFs, s);
        PutDouble(kFt, t);
        ASSERT_TRUE(Fpu::ExecuteD(Word(kD, conditions[condition - 1])));
        const uint32_t whole = cpu.FCR[31];
        cpu.FCR[31] ^= kCondition;
        Fpu::CompareD(kFs, kFt, condition);
        Check(cpu.FCR[31] == whole, "comparison " + std::to_string(condition));
      }
    }
  }
  EXPECT_EQ(failures_, 0);
}

}  // namespace
