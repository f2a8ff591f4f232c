// PNG files of pictures: the headless runner's screenshots, and reading
// reference pictures back for comparison. 8-bit RGB and RGBA, without
// interlacing, is all the program needs of the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Png {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB per pixel, rows top down

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The bytes of an RGB PNG of the image; empty for an image without pixels.
std::string Encode(const Image& image);
// Writes an RGB PNG; false when the file could not be written whole.
bool Write(const std::string& path, const Image& image);
// Reads an 8-bit RGB, RGBA, grey or grey-alpha PNG without interlacing (the
// alpha channel is dropped); false for anything else or a damaged file.
bool Read(const std::string& path, Image* image);

}  // namespace Png
