#include "audio/engine/mix_routines.h"

namespace Sound {

namespace {

// Filled in place: 256 KB is no size for a thread's stack.
const ProductTables* BuildProducts() {
  auto* tables = new ProductTables;
  for (int v = 0; v < 256; ++v) {
    for (int b = 0; b < 256; ++b) {
      tables->signedProducts[v][b] = static_cast<int16_t>(v * static_cast<int8_t>(b));
      tables->unsignedProducts[v][b] = static_cast<uint16_t>(v * b);
    }
  }
  return tables;
}

// volume * s for a 16-bit sample, from its signed upper and unsigned lower
// byte, without a multiplication.
inline int32_t Scale16(const ProductTables& t, int volume, int32_t sample) {
  const auto bits = static_cast<uint16_t>(sample);
  return (static_cast<int32_t>(t.signedProducts[volume][bits >> 8]) * 256) +
         t.unsignedProducts[volume][bits & 0xFF];
}

inline int32_t Scale8(const ProductTables& t, int volume, int32_t sample) {
  return t.signedProducts[volume][static_cast<uint8_t>(sample)];
}

template <bool kSixteen, bool kInterpolate>
inline int32_t Fetch(const void* data, int64_t position) {
  const int64_t index = position >> 11;
  if constexpr (kSixteen) {
    const auto* samples = static_cast<const int16_t*>(data);
    const int32_t s0 = samples[index];
    if constexpr (!kInterpolate) {
      return s0;
    } else {
      const int32_t s1 = samples[index + 1];
      return s0 + (((s1 - s0) * static_cast<int32_t>(position & 0x7FF)) >> 11);
    }
  } else {
    const auto* samples = static_cast<const int8_t*>(data);
    const int32_t s0 = samples[index];
    if constexpr (!kInterpolate) {
      return s0;
    } else {
      const int32_t s1 = samples[index + 1];
      return s0 + (((s1 - s0) * static_cast<int32_t>(position & 0x7FF)) >> 11);
    }
  }
}

template <bool kSixteen, bool kInterpolate, bool kStereo>
void Run(const MixRun& run) {
  const ProductTables& t = Products();
  int64_t position = run.position;
  const int64_t step = run.step;
  int32_t* out = run.accumulator;
  const int left = run.left;
  const int right = run.right;
  // Sixteen frames per pass keep the loop overhead out of the way; the
  // compiler unrolls, the body stays readable.
#pragma GCC unroll 16
  for (int i = 0; i < run.frames; ++i) {
    const int32_t s = Fetch<kSixteen, kInterpolate>(run.data, position);
    position += step;
    if constexpr (kSixteen) {
      if constexpr (kStereo) {
        out[2 * i] += Scale16(t, left, s);
        out[2 * i + 1] += Scale16(t, right, s);
      } else {
        out[i] += Scale16(t, left, s);
      }
    } else {
      // 8-bit data is the upper byte of the sample; its products are 256
      // times smaller, which the output shift of 8-bit mixing makes up for.
      if constexpr (kStereo) {
        out[2 * i] += Scale8(t, left, s);
        out[2 * i + 1] += Scale8(t, right, s);
      } else {
        out[i] += Scale8(t, left, s);
      }
    }
  }
}

}  // namespace

const ProductTables& Products() {
  static const ProductTables* tables = BuildProducts();
  return *tables;
}

MixRoutine SelectMixRoutine(bool sixteenBitData, bool interpolation, bool stereo) {
  static constexpr MixRoutine routines[8] = {
      Run<false, false, false>, Run<false, false, true>, Run<false, true, false>,
      Run<false, true, true>,   Run<true, false, false>, Run<true, false, true>,
      Run<true, true, false>,   Run<true, true, true>,
  };
  return routines[(sixteenBitData ? 4 : 0) + (interpolation ? 2 : 0) + (stereo ? 1 : 0)];
}

}  // namespace Sound
