// The FPU's arithmetic on the bits of its two formats, as the host's
// extended-precision FPU does it: the operands taken into extended
// precision, the operation done there, the result rounded to nearest into
// its format.
//
// The host's FPU does exactly that quickly only on ordinary values. A
// denormal operand, an infinity or a NaN, a result too small or too large
// for its format, a division by zero and the root of a negative number each
// send it into microcode that costs hundreds of cycles. Here those cases are
// decided on the bits, and rounding into a format's denormal or overflow
// range is done with integers, to the bits the host's FPU would give:
//   - a denormal operand becomes its (normal) extended value exactly;
//   - a NaN operand is made quiet. Of two NaNs: for doubles, the first
//     operand is taken into the host's FPU (which makes it quiet) and the
//     second is used as it is stored; the host's FPU prefers a quiet NaN to
//     a signalling one, and of two quiet ones takes the larger significand,
//     the positive one when they are equal. Single-precision ADD, SUB, MUL
//     and DIV have always been compiled to the host's single-precision
//     instructions (extended precision rounded once into a single is the
//     single-precision result, so the compiler narrows them), whose NaN is
//     the first NaN operand, made quiet;
//   - an invalid operation (an infinity minus itself, zero times an
//     infinity, 0/0, infinity/infinity, the root of a negative number)
//     gives the default NaN, negative and quiet;
//   - otherwise infinities and divisions by zero give the infinity or zero
//     of IEEE arithmetic.
// Only the host's rounding to nearest is modelled; the interpreter loop
// sets it while it runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Fpu::Values {

struct Single {
  using Bits = uint32_t;
  using Value = float;
  // Of two NaN operands the first is the result (see above).
  static constexpr bool kFirstNaN = true;
  static constexpr int kFractionBits = 23;
  static constexpr int kBias = 127;
  static constexpr Bits kExponentMask = 0xFF;
  static constexpr Bits kSign = 0x80000000u;
  static constexpr Bits kQuiet = 0x00400000u;
  static constexpr Bits kDefaultNaN = 0xFFC00000u;
  static constexpr Bits kInfinity = 0x7F800000u;
  static constexpr long double kMinNormal = 0x1p-126L;
  static constexpr long double kMax = 0x1.fffffep127L;
  static constexpr long double kDenormalUnit = 0x1p-149L;
};

struct Double {
  using Bits = uint64_t;
  using Value = double;
  static constexpr bool kFirstNaN = false;
  static constexpr int kFractionBits = 52;
  static constexpr int kBias = 1023;
  static constexpr Bits kExponentMask = 0x7FF;
  static constexpr Bits kSign = 0x8000000000000000ull;
  static constexpr Bits kQuiet = 0x0008000000000000ull;
  static constexpr Bits kDefaultNaN = 0xFFF8000000000000ull;
  static constexpr Bits kInfinity = 0x7FF0000000000000ull;
  static constexpr long double kMinNormal = 0x1p-1022L;
  static constexpr long double kMax = 0x1.fffffffffffffp1023L;
  static constexpr long double kDenormalUnit = 0x1p-1074L;
};

// --- what a value is --------------------------------------------------------------

// Ordinary: normal or zero, which the host's FPU takes at full speed.
enum Kind { kOrdinary = 0, kDenormal = 1, kSpecial = 2 };  // kSpecial: infinity or NaN

template <typename F>
inline typename F::Bits Fraction(typename F::Bits bits) {
  return bits & ((typename F::Bits{1} << F::kFractionBits) - 1);
}

template <typename F>
inline Kind Classify(typename F::Bits bits) {
  const typename F::Bits exponent = (bits >> F::kFractionBits) & F::kExponentMask;
  if (exponent == F::kExponentMask) return kSpecial;
  if (exponent == 0 && Fraction<F>(bits) != 0) return kDenormal;
  return kOrdinary;
}

template <typename F>
inline bool IsNaN(typename F::Bits bits) {
  return (bits & ~F::kSign) > F::kInfinity;
}
template <typename F>
inline bool IsInfinity(typename F::Bits bits) {
  return (bits & ~F::kSign) == F::kInfinity;
}
template <typename F>
inline bool IsZero(typename F::Bits bits) {
  return (bits & ~F::kSign) == 0;
}

// --- between a format and extended precision --------------------------------------

template <typename F>
inline typename F::Value FromBits(typename F::Bits bits) {
  typename F::Value value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

template <typename F>
inline typename F::Bits ToBits(typename F::Value value) {
  typename F::Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The exact extended value of a value that is not special. A denormal is
// its fraction times the format's smallest step: both factors, and so the
// product, are normal in extended precision.
template <typename F>
inline long double ToExtended(typename F::Bits bits, Kind kind) {
  if (kind == kOrdinary) [[likely]] return static_cast<long double>(FromBits<F>(bits));
  const long double magnitude = static_cast<long double>(Fraction<F>(bits)) * F::kDenormalUnit;
  return (bits & F::kSign) != 0 ? -magnitude : magnitude;
}

// A finite extended value rounded to nearest (ties to even) into the
// format: a denormal, the smallest normal, an overflow to infinity, or any
// normal value. Integer arithmetic on the extended value's 64-bit
// significand and exponent.
template <typename F>
typename F::Bits Round(long double value) {
  using Bits = typename F::Bits;
  unsigned char raw[10];
  std::memcpy(raw, &value, sizeof raw);
  uint64_t significand;
  uint16_t signAndExponent;
  std::memcpy(&significand, raw, 8);
  std::memcpy(&signAndExponent, raw + 8, 2);
  const Bits sign = (signAndExponent & 0x8000) != 0 ? F::kSign : 0;
  if (significand == 0) return sign;  // a zero
  // value = significand * 2^(exponent - 63), the significand's top bit set.
  const int exponent = (signAndExponent & 0x7FFF) - 16383;
  constexpr int kMinExponent = 1 - F::kBias;
  int shift = 63 - F::kFractionBits;
  if (exponent < kMinExponent) shift += kMinExponent - exponent;  // a denormal's fewer bits
  uint64_t kept;
  if (shift > 64) {
    kept = 0;  // below half the smallest denormal
  } else if (shift == 64) {
    kept = significand > (uint64_t{1} << 63) ? 1 : 0;  // exactly half rounds to even: 0
  } else {
    kept = significand >> shift;
    const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  if (exponent < kMinExponent) {
    // A denormal; one that rounds up to 2^fraction bits is the smallest
    // normal, which the same bits spell.
    return sign | static_cast<Bits>(kept);
  }
  int biased = exponent + F::kBias;
  if ((kept >> (F::kFractionBits + 1)) != 0) {  // rounding carried into a new bit
    kept >>= 1;
    ++biased;
  }
  if (biased >= static_cast<int>(F::kExponentMask)) return sign | F::kInfinity;
  return sign | (static_cast<Bits>(biased) << F::kFractionBits) |
         (static_cast<Bits>(kept) & ((Bits{1} << F::kFractionBits) - 1));
}

// An extended result stored in the format: the host's FPU rounds it when it
// is zero or lands in the format's normal range, Round() otherwise.
template <typename F>
inline typename F::Bits FromExtended(long double value) {
  const long double magnitude = std::fabs(value);
  if (magnitude == 0 || (magnitude >= F::kMinNormal && magnitude <= F::kMax)) [[likely]] {
    return ToBits<F>(static_cast<typename F::Value>(value));
  }
  return Round<F>(value);
}

// --- the special cases --------------------------------------------------------------

template <typename F>
inline typename F::Bits Infinity(bool negative) {
  return F::kInfinity | (negative ? F::kSign : 0);
}

// At least one operand is a NaN (see the top of this header).
template <typename F>
typename F::Bits PropagateNaN(typename F::Bits s, typename F::Bits t) {
  const typename F::Bits quietS = s | F::kQuiet;
  const typename F::Bits quietT = t | F::kQuiet;
  if (!IsNaN<F>(t)) return quietS;
  if (!IsNaN<F>(s)) return quietT;
  if (F::kFirstNaN || (t & F::kQuiet) == 0) return quietS;
  const typename F::Bits magnitudeS = quietS & ~F::kSign;
  const typename F::Bits magnitudeT = quietT & ~F::kSign;
  if (magnitudeS != magnitudeT) return magnitudeS > magnitudeT ? quietS : quietT;
  return (quietS & F::kSign) != 0 ? quietT : quietS;
}

enum class Operation { Add, Subtract, Multiply, Divide };

// An infinity or a NaN among the operands, or a division by zero.
template <typename F>
typename F::Bits Special(Operation operation, typename F::Bits s, typename F::Bits t) {
  if (IsNaN<F>(s) || IsNaN<F>(t)) return PropagateNaN<F>(s, t);
  const bool negativeS = (s & F::kSign) != 0;
  const bool negativeT = ((t & F::kSign) != 0) != (operation == Operation::Subtract);
  switch (operation) {
    case Operation::Add:
    case Operation::Subtract:
      if (IsInfinity<F>(s) && IsInfinity<F>(t)) {
        return negativeS == negativeT ? Infinity<F>(negativeS) : F::kDefaultNaN;
      }
      return IsInfinity<F>(s) ? Infinity<F>(negativeS) : Infinity<F>(negativeT);
    case Operation::Multiply:
      if (IsZero<F>(s) || IsZero<F>(t)) return F::kDefaultNaN;
      return Infinity<F>(negativeS != negativeT);
    case Operation::Divide:
      if (IsInfinity<F>(s)) {
        return IsInfinity<F>(t) ? F::kDefaultNaN : Infinity<F>(negativeS != negativeT);
      }
      if (IsInfinity<F>(t)) return (negativeS != negativeT) ? F::kSign : 0;
      return IsZero<F>(s) ? F::kDefaultNaN : Infinity<F>(negativeS != negativeT);
  }
  return F::kDefaultNaN;
}

// --- the operations -----------------------------------------------------------------

// Normal: neither zero, denormal, infinite nor NaN.
template <typename F>
inline bool IsNormal(typename F::Bits bits) {
  const typename F::Bits exponent = (bits >> F::kFractionBits) & F::kExponentMask;
  return exponent - 1 < F::kExponentMask - 1;
}

template <Operation kOperation>
inline long double Apply(long double a, long double b) {
  switch (kOperation) {
    case Operation::Add:
      return a + b;
    case Operation::Subtract:
      return a - b;
    case Operation::Multiply:
      return a * b;
    case Operation::Divide:
      return a / b;
  }
  return a;
}

// Operands that are not both normal: zeros, denormals and the specials.
template <typename F, Operation kOperation>
[[gnu::noinline]] typename F::Bits ArithmeticOnOthers(typename F::Bits s, typename F::Bits t) {
  const Kind kindS = Classify<F>(s);
  const Kind kindT = Classify<F>(t);
  if (((kindS | kindT) & kSpecial) != 0 || (kOperation == Operation::Divide && IsZero<F>(t))) {
    return Special<F>(kOperation, s, t);
  }
  return FromExtended<F>(Apply<kOperation>(ToExtended<F>(s, kindS), ToExtended<F>(t, kindT)));
}

template <typename F, Operation kOperation>
inline typename F::Bits Arithmetic(typename F::Bits s, typename F::Bits t) {
  if (IsNormal<F>(s) && IsNormal<F>(t)) [[likely]] {
    return FromExtended<F>(Apply<kOperation>(static_cast<long double>(FromBits<F>(s)),
                                             static_cast<long double>(FromBits<F>(t))));
  }
  return ArithmeticOnOthers<F, kOperation>(s, t);
}

template <typename F>
typename F::Bits Add(typename F::Bits s, typename F::Bits t) {
  return Arithmetic<F, Operation::Add>(s, t);
}
template <typename F>
typename F::Bits Subtract(typename F::Bits s, typename F::Bits t) {
  return Arithmetic<F, Operation::Subtract>(s, t);
}
template <typename F>
typename F::Bits Multiply(typename F::Bits s, typename F::Bits t) {
  return Arithmetic<F, Operation::Multiply>(s, t);
}
template <typename F>
typename F::Bits Divide(typename F::Bits s, typename F::Bits t) {
  return Arithmetic<F, Operation::Divide>(s, t);
}

template <typename F>
typename F::Bits SquareRoot(typename F::Bits s) {
  const Kind kind = Classify<F>(s);
  if (kind == kSpecial) {
    if (IsNaN<F>(s)) return s | F::kQuiet;
    return (s & F::kSign) != 0 ? F::kDefaultNaN : s;
  }
  if ((s & F::kSign) != 0 && !IsZero<F>(s)) return F::kDefaultNaN;
  return FromExtended<F>(std::sqrt(ToExtended<F>(s, kind)));
}

// What a value no 32-bit integer can hold converts to.
inline constexpr uint32_t kIntegerIndefinite = 0x80000000;

// TRUNC.W (truncate) and CVT.W (to nearest, ties to even).
template <typename F>
uint32_t ToWord(typename F::Bits s, bool truncate) {
  const Kind kind = Classify<F>(s);
  if (kind == kSpecial) return kIntegerIndefinite;
  if (kind == kDenormal) return 0;  // far below a half
  const long double value = static_cast<long double>(FromBits<F>(s));
  const long double rounded = truncate ? std::truncl(value) : std::nearbyintl(value);
  if (rounded < -2147483648.0L || rounded > 2147483647.0L) return kIntegerIndefinite;
  return static_cast<uint32_t>(static_cast<int32_t>(rounded));
}

// Comparison results: unordered (a NaN) sets both bits.
inline constexpr int kEqualOrUnordered = 1;
inline constexpr int kLessOrUnordered = 2;

// The ordering of values as signed integers: both zeros are 0, negative
// values count down from it.
template <typename F>
inline int64_t OrderKey(typename F::Bits bits) {
  const int64_t magnitude = static_cast<int64_t>(bits & ~F::kSign);
  return (bits & F::kSign) != 0 ? -magnitude : magnitude;
}

template <typename F>
inline int Compare(typename F::Bits s, typename F::Bits t) {
  if (IsNaN<F>(s) || IsNaN<F>(t)) return kEqualOrUnordered | kLessOrUnordered;
  const int64_t keyS = OrderKey<F>(s);
  const int64_t keyT = OrderKey<F>(t);
  if (keyS == keyT) return kEqualOrUnordered;
  return keyS < keyT ? kLessOrUnordered : 0;
}

// --- conversions between the formats ---------------------------------------------------
// These were never extended: the host converts one format to the other
// directly, at full speed except into or out of denormals, which are done
// here.

inline uint64_t SingleToDouble(uint32_t s) {
  if (Classify<Single>(s) == kDenormal) {
    // Exact, and a normal double.
    const double magnitude = static_cast<double>(Fraction<Single>(s)) * 0x1p-149;
    return ToBits<Double>((s & Single::kSign) != 0 ? -magnitude : magnitude);
  }
  return ToBits<Double>(static_cast<double>(FromBits<Single>(s)));
}

inline uint32_t DoubleToSingle(uint64_t d) {
  const Kind kind = Classify<Double>(d);
  if (kind == kOrdinary) {
    const double magnitude = std::fabs(FromBits<Double>(d));
    if (magnitude == 0 || (magnitude >= 0x1p-126 && magnitude <= 0x1.fffffep127)) {
      return ToBits<Single>(static_cast<float>(FromBits<Double>(d)));
    }
  }
  if (kind == kSpecial) return ToBits<Single>(static_cast<float>(FromBits<Double>(d)));
  return Round<Single>(ToExtended<Double>(d, kind));
}

}  // namespace Fpu::Values
