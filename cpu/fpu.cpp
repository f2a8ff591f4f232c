#include "cpu/fpu.h"

#include <cstring>

#include "cpu/cpu_state.h"
#include "cpu/fpu_values.h"
#include "cpu/reports.h"

// Arithmetic is done in the host's extended precision (long double) and
// rounded once when the result is stored in its format, rounding to nearest;
// only TRUNC.W rounds toward zero. No floating-point exception is raised and
// FCSR's cause and flag bits are left alone: programs of this machine do not
// look at them.
//
// The host's extended arithmetic is fast only on ordinary operands: a
// denormal, infinite or NaN operand, a result that is denormal or too large
// for its format, a division by zero or the root of a negative number each
// cost the host's FPU hundreds of cycles of microcode. Those cases are
// worked out here with integers instead (cpu/fpu_values.h), to the same bits
// the host's FPU gives, so a program that lives among such values runs as
// fast as any other.

namespace Fpu {

namespace {

inline int Fs(uint32_t w) { return static_cast<int>((w >> 11) & 31); }
inline int Ft(uint32_t w) { return static_cast<int>((w >> 16) & 31); }
inline int Fd(uint32_t w) { return static_cast<int>((w >> 6) & 31); }

constexpr uint32_t kCondition = Cpu::kFpuCondition;

uint32_t GetS(int r) { return cpu.FPR[r]; }
void SetS(int r, uint32_t bits) { cpu.FPR[r] = bits; }

// A double lies in a register pair, less significant word first.
uint64_t GetD(int r) { return (uint64_t{cpu.FPR[PairOf(r)]} << 32) | cpu.FPR[r]; }
void SetD(int r, uint64_t bits) {
  cpu.FPR[r] = static_cast<uint32_t>(bits);
  cpu.FPR[PairOf(r)] = static_cast<uint32_t>(bits >> 32);
}

void SetCondition(bool holds) {
  cpu.FCR[31] &= ~kCondition;
  if (holds) cpu.FCR[31] |= kCondition;
}

bool UnknownCop1() {
  CpuReports::UnknownCop1();
  return false;
}

// The operations S and D share; F is the format (cpu/fpu_values.h). The
// conversion to the other format is each format's own.
template <typename F, typename F::Bits (*Get)(int), void (*Set)(int, typename F::Bits)>
bool Execute(uint32_t w) {
  using Bits = typename F::Bits;
  const Bits s = Get(Fs(w));
  switch (w & 63) {
    case 0:
      Set(Fd(w), Values::Add<F>(s, Get(Ft(w))));
      return true;
    case 1:
      Set(Fd(w), Values::Subtract<F>(s, Get(Ft(w))));
      return true;
    case 2:
      Set(Fd(w), Values::Multiply<F>(s, Get(Ft(w))));
      return true;
    case 3:
      Set(Fd(w), Values::Divide<F>(s, Get(Ft(w))));
      return true;
    case 4:
      Set(Fd(w), Values::SquareRoot<F>(s));
      return true;
    case 5:  // ABS, MOV and NEG touch only the sign, NaNs included
      Set(Fd(w), s & ~F::kSign);
      return true;
    case 6:
      Set(Fd(w), s);
      return true;
    case 7:
      Set(Fd(w), s ^ F::kSign);
      return true;
    case 13:  // TRUNC.W
      cpu.FPR[Fd(w)] = Values::ToWord<F>(s, true);
      return true;
    case 36:  // CVT.W: to nearest, ties to even
      cpu.FPR[Fd(w)] = Values::ToWord<F>(s, false);
      return true;
    case 50:  // C.EQ
      SetCondition(Values::Compare<F>(s, Get(Ft(w))) & Values::kEqualOrUnordered);
      return true;
    case 60:  // C.LT
      SetCondition(Values::Compare<F>(s, Get(Ft(w))) & Values::kLessOrUnordered);
      return true;
    case 62:  // C.LE
      SetCondition(Values::Compare<F>(s, Get(Ft(w))) &
                   (Values::kLessOrUnordered | Values::kEqualOrUnordered));
      return true;
    case 8:   // ROUND.L
    case 9:   // TRUNC.L
    case 10:  // CEIL.L
    case 11:  // FLOOR.L
    case 12:  // ROUND.W
    case 14:  // CEIL.W
    case 15:  // FLOOR.W
    case 37:  // CVT.L
    case 48:
    case 49:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 61:
    case 63:  // the other comparisons
      CpuReports::UnhandledOpcode();
      return false;
    default:
      return UnknownCop1();
  }
}

}  // namespace

void AddS(int fd, int fs, int ft) { SetS(fd, Values::Add<Values::Single>(GetS(fs), GetS(ft))); }
void SubS(int fd, int fs, int ft) {
  SetS(fd, Values::Subtract<Values::Single>(GetS(fs), GetS(ft)));
}
void MulS(int fd, int fs, int ft) {
  SetS(fd, Values::Multiply<Values::Single>(GetS(fs), GetS(ft)));
}
void DivS(int fd, int fs, int ft) { SetS(fd, Values::Divide<Values::Single>(GetS(fs), GetS(ft))); }
void AddD(int fd, int fs, int ft) { SetD(fd, Values::Add<Values::Double>(GetD(fs), GetD(ft))); }
void SubD(int fd, int fs, int ft) {
  SetD(fd, Values::Subtract<Values::Double>(GetD(fs), GetD(ft)));
}
void MulD(int fd, int fs, int ft) {
  SetD(fd, Values::Multiply<Values::Double>(GetD(fs), GetD(ft)));
}
void DivD(int fd, int fs, int ft) { SetD(fd, Values::Divide<Values::Double>(GetD(fs), GetD(ft))); }

// The condition's bits are the comparison's (Values::kEqualOrUnordered and
// Values::kLessOrUnordered).
void CompareS(int fs, int ft, int condition) {
  SetCondition((Values::Compare<Values::Single>(GetS(fs), GetS(ft)) & condition) != 0);
}
void CompareD(int fs, int ft, int condition) {
  SetCondition((Values::Compare<Values::Double>(GetD(fs), GetD(ft)) & condition) != 0);
}

bool ExecuteS(uint32_t w) {
  const uint32_t funct = w & 63;
  if (funct == 33) {  // CVT.D.S
    SetD(Fd(w), Values::SingleToDouble(GetS(Fs(w))));
    return true;
  }
  return Execute<Values::Single, GetS, SetS>(w);
}

bool ExecuteD(uint32_t w) {
  const uint32_t funct = w & 63;
  if (funct == 32) {  // CVT.S.D
    SetS(Fd(w), Values::DoubleToSingle(GetD(Fs(w))));
    return true;
  }
  return Execute<Values::Double, GetD, SetD>(w);
}

bool ExecuteW(uint32_t w) {
  const int32_t value = static_cast<int32_t>(cpu.FPR[Fs(w)]);
  switch (w & 63) {
    case 32: {  // CVT.S.W
      const float f = static_cast<float>(value);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      SetS(Fd(w), bits);
      return true;
    }
    case 33: {  // CVT.D.W
      const double d = static_cast<double>(value);
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      SetD(Fd(w), bits);
      return true;
    }
    default:
      return UnknownCop1();
  }
}

bool ExecuteL(uint32_t w) {
  switch (w & 63) {
    case 32:  // CVT.S.L
    case 33:  // CVT.D.L
      CpuReports::UnhandledOpcode();
      return false;
    default:
      return UnknownCop1();
  }
}

}  // namespace Fpu
