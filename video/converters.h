// Pixel converters from the console's frame buffer into host surfaces.
//
// The console's 16-bit pixels are RGBA 5-5-5-1 (red in bits 15..11, alpha
// in bit 0). RDRAM keeps every 32-bit word in host order, so of the two
// pixels in one host word the one at the lower console address is the
// upper half: each converter reads a host word and emits its upper half
// first. 32-bit pixels are RGBA 8-8-8-8 words, read as they are.
//
// All converters are pure: source words in, destination rows out, each row
// starting `pitch` bytes after the one before.
#pragma once

#include <cstdint>

namespace Video {

// One console pixel (the low 16 bits of p) in a host 16-bit layout, and one
// console RGBA word as a host 0xFFRRGGBB pixel.
inline uint16_t To555(uint32_t p) { return static_cast<uint16_t>((p & 0xFFFF) >> 1); }
inline uint16_t To565(uint32_t p) {
  return static_cast<uint16_t>(((p >> 1) & 0x001F) | (p & 0xFFC0));
}
inline uint32_t ToRgb32(uint32_t p) { return 0xFF000000u | (p >> 8); }

// width x height console pixels into a surface of the same size. Widths
// are even (the console's are 320 and 640).
void Copy555(const uint32_t* source, uint8_t* dest, int width, int height, int pitch);
void Copy565(const uint32_t* source, uint8_t* dest, int width, int height, int pitch);
void Copy32(const uint32_t* source, uint8_t* dest, int width, int height, int pitch);

// width x height console pixels into a surface twice as wide and high,
// each pixel becoming a 2 x 2 block.
void Double555(const uint32_t* source, uint8_t* dest, int width, int height, int pitch);
void Double565(const uint32_t* source, uint8_t* dest, int width, int height, int pitch);
void Double32(const uint32_t* source, uint8_t* dest, int width, int height, int pitch);

}  // namespace Video
