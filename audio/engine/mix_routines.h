// The mixer's inner loops: one run of a voice between two boundaries added
// into the accumulation buffer, in eight variants (8- or 16-bit sample data,
// with or without interpolation, mono or stereo output), and the product
// tables that replace the volume multiplications.
#pragma once

#include <cstdint>

namespace Sound {

// Row v holds v * b: kSignedProducts for the byte b read as -128..127,
// kUnsignedProducts for b = 0..255. Built once, shared by every driver.
struct ProductTables {
  int16_t signedProducts[256][256];
  uint16_t unsignedProducts[256][256];
};
const ProductTables& Products();

// What one run needs: data (int16_t or int8_t samples, with guard samples
// past every boundary), position and step in 1/2048 samples, the volumes
// (left and right in stereo, `left` alone in mono) and where to add.
struct MixRun {
  const void* data;
  int64_t position;
  int32_t step;
  int frames;
  int left;
  int right;
  int32_t* accumulator;
};

using MixRoutine = void (*)(const MixRun& run);

// The routine for the options in use.
MixRoutine SelectMixRoutine(bool sixteenBitData, bool interpolation, bool stereo);

}  // namespace Sound
