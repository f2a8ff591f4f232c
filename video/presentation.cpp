/*
 * Holds the presentation back-end table, the surface shape and the lock shared with the display
 * code. It also holds a run-length codec for 8-bit pictures and a blitter that clips those
 * pictures to a surface.
 */
#include "video/presentation.h"

#include <algorithm>
#include <cstring>

namespace Video {

PresentationBackEnd backEnd;
SurfaceShape surface;
std::mutex backEndMutex;

void DecodeRleImage(Image8* image, int width, int height, const uint8_t* data, size_t size) {
  image->width = static_cast<uint16_t>(width);
  image->height = static_cast<uint16_t>(height);
  // The total uses the values after truncation to 16 bits, so the buffer matches the stored width
  // and height.
  const size_t total = static_cast<size_t>(image->width) * image->height;
  image->pixels.assign(total, 0);
  size_t out = 0;
  for (size_t in = 0; in < size && out < total; ++in) {
    const uint8_t byte = data[in];
    if (byte < 0xC0) {
      image->pixels[out++] = byte;
      continue;
    }
    // A run byte at the very end, with no value byte after it, ends decoding.
    if (++in >= size) break;
    // The count is clipped to the space left, and 0xC0 itself repeats nothing.
    const size_t count = std::min<size_t>(byte & 0x3F, total - out);
    std::fill_n(image->pixels.begin() + static_cast<ptrdiff_t>(out), count, data[in]);
    out += count;
  }
}

std::vector<uint8_t> EncodeRleImage(const uint8_t* pixels, size_t count) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i < count;) {
    // A run stops at 0x3F, the largest count that fits in six bits.
    size_t run = 1;
    while (i + run < count && run < 0x3F && pixels[i + run] == pixels[i]) ++run;
    // One or two pixels below 0xC0 are written as literal bytes, which is never longer than a run
    // pair. A value of 0xC0 or more always needs the run form, even alone: a single pixel 0xC5
    // becomes C1 C5.
    if (run == 1 && pixels[i] < 0xC0) {
      data.push_back(pixels[i]);
    } else if (run == 2 && pixels[i] < 0xC0) {
      data.push_back(pixels[i]);
      data.push_back(pixels[i]);
    } else {
      data.push_back(static_cast<uint8_t>(0xC0 | run));
      data.push_back(pixels[i]);
    }
    i += run;
  }
  return data;
}

void DrawImage8(uint8_t* surfacePixels, int surfaceWidth, int surfaceHeight, int pitch, int x,
                int y, const Image8& image) {
  // These are the image columns that fall on the surface; for example, x = -3 gives left = 3.
  const int left = std::max(0, -x);
  const int right = std::min<int>(image.width, surfaceWidth - x);
  if (right <= left) return;
  for (int row = 0; row < image.height; ++row) {
    const int target = y + row;
    if (target < 0 || target >= surfaceHeight) continue;
    // Pixels are one byte each, so x + left is the byte offset within the row.
    std::memcpy(surfacePixels + static_cast<ptrdiff_t>(target) * pitch + x + left,
                image.pixels.data() + static_cast<size_t>(row) * image.width + left,
                static_cast<size_t>(right - left));
  }
}

}  // namespace Video
