#include "cpu/fpu.h"

#include <cmath>
#include <cstring>

#include "cpu/cpu_state.h"
#include "cpu/reports.h"

// Arithmetic is done in the host's extended precision (long double) and
// rounded once when the result is stored in its format, rounding to nearest;
// only TRUNC.W rounds toward zero. No floating-point exception is raised and
// FCSR's cause and flag bits are left alone: programs of this machine do not
// look at them.

namespace Fpu {

namespace {

inline int Fs(uint32_t w) { return static_cast<int>((w >> 11) & 31); }
inline int Ft(uint32_t w) { return static_cast<int>((w >> 16) & 31); }
inline int Fd(uint32_t w) { return static_cast<int>((w >> 6) & 31); }

constexpr uint32_t kCondition = Cpu::kFpuCondition;
// What the conversions give for a value no 32-bit integer can hold.
constexpr uint32_t kIntegerIndefinite = 0x80000000;

float GetS(int r) {
  float f;
  std::memcpy(&f, &cpu.FPR[r], 4);
  return f;
}

void SetS(int r, float f) { std::memcpy(&cpu.FPR[r], &f, 4); }

// A double lies in a register pair, less significant word first.
double GetD(int r) {
  const uint64_t bits = (uint64_t{cpu.FPR[PairOf(r)]} << 32) | cpu.FPR[r];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

void SetD(int r, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  cpu.FPR[r] = static_cast<uint32_t>(bits);
  cpu.FPR[PairOf(r)] = static_cast<uint32_t>(bits >> 32);
}

void SetCondition(bool holds) {
  cpu.FCR[31] &= ~kCondition;
  if (holds) cpu.FCR[31] |= kCondition;
}

uint32_t ToWord(long double value, bool truncate) {
  if (std::isnan(value)) return kIntegerIndefinite;
  const long double rounded = truncate ? std::truncl(value) : std::nearbyintl(value);
  if (rounded < -2147483648.0L || rounded > 2147483647.0L) return kIntegerIndefinite;
  return static_cast<uint32_t>(static_cast<int32_t>(rounded));
}

bool UnknownCop1() {
  CpuReports::UnknownCop1();
  return false;
}

// The operations S and D share; T is float or double. The conversion to
// the other format is each format's own.
template <typename T, T (*Get)(int), void (*Set)(int, T)>
bool Execute(uint32_t w) {
  const long double s = Get(Fs(w));
  switch (w & 63) {
    case 0:
      Set(Fd(w), static_cast<T>(s + static_cast<long double>(Get(Ft(w)))));
      return true;
    case 1:
      Set(Fd(w), static_cast<T>(s - static_cast<long double>(Get(Ft(w)))));
      return true;
    case 2:
      Set(Fd(w), static_cast<T>(s * static_cast<long double>(Get(Ft(w)))));
      return true;
    case 3:
      Set(Fd(w), static_cast<T>(s / static_cast<long double>(Get(Ft(w)))));
      return true;
    case 4:
      Set(Fd(w), static_cast<T>(std::sqrt(s)));
      return true;
    case 5:
      Set(Fd(w), std::fabs(Get(Fs(w))));
      return true;
    case 6:
      Set(Fd(w), Get(Fs(w)));
      return true;
    case 7:
      Set(Fd(w), -Get(Fs(w)));
      return true;
    case 13:  // TRUNC.W
      cpu.FPR[Fd(w)] = ToWord(s, true);
      return true;
    case 36:  // CVT.W: to nearest, ties to even
      cpu.FPR[Fd(w)] = ToWord(s, false);
      return true;
    case 50: {  // C.EQ
      const long double t = Get(Ft(w));
      SetCondition(std::isunordered(s, t) || s == t);
      return true;
    }
    case 60: {  // C.LT
      const long double t = Get(Ft(w));
      SetCondition(std::isunordered(s, t) || s < t);
      return true;
    }
    case 62: {  // C.LE
      const long double t = Get(Ft(w));
      SetCondition(std::isunordered(s, t) || s <= t);
      return true;
    }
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

bool ExecuteS(uint32_t w) {
  const uint32_t funct = w & 63;
  if (funct == 33) {  // CVT.D.S
    SetD(Fd(w), static_cast<double>(GetS(Fs(w))));
    return true;
  }
  return Execute<float, GetS, SetS>(w);
}

bool ExecuteD(uint32_t w) {
  const uint32_t funct = w & 63;
  if (funct == 32) {  // CVT.S.D
    SetS(Fd(w), static_cast<float>(GetD(Fs(w))));
    return true;
  }
  return Execute<double, GetD, SetD>(w);
}

bool ExecuteW(uint32_t w) {
  const int32_t value = static_cast<int32_t>(cpu.FPR[Fs(w)]);
  switch (w & 63) {
    case 32:  // CVT.S.W
      SetS(Fd(w), static_cast<float>(value));
      return true;
    case 33:  // CVT.D.W
      SetD(Fd(w), static_cast<double>(value));
      return true;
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
