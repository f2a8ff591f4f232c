/*
 * Converts the console frame buffer into host surface rows, either at the same size or doubled to
 * 2 x 2 blocks. Each public function binds one per-pixel converter from the header into a
 * templated row loop. For 16-bit frames, Copy16 and Double16 walk the rows, and CopyRow16 or
 * DoubleRow16 fill one destination row. The 32-bit paths convert pixel by pixel in place. Source
 * rows are packed with no padding, while destination rows start `pitch` bytes apart.
 */
#include "video/converters.h"

#include <cstddef>

namespace Video {

namespace {

using Convert16 = uint16_t (*)(uint32_t);

// Turns `words` host words into 2 * words pixels. With 6 words, the unrolled loop runs once for
// words 0..3 and the tail loop handles words 4 and 5.
template <Convert16 Convert>
void CopyRow16(const uint32_t* in, uint16_t* out, int words) {
  int i = 0;
  // Four host words (eight pixels) a step: only shifts, masks and stores.
  for (; i + 4 <= words; i += 4, in += 4, out += 8) {
    const uint32_t a = in[0], b = in[1], c = in[2], d = in[3];
    // The upper half goes to the lower output index, which keeps console pixel order.
    out[0] = Convert(a >> 16);
    out[1] = Convert(a);
    out[2] = Convert(b >> 16);
    out[3] = Convert(b);
    out[4] = Convert(c >> 16);
    out[5] = Convert(c);
    out[6] = Convert(d >> 16);
    out[7] = Convert(d);
  }
  // Handles the words left over when the count is not a multiple of four; 160 words (width 320)
  // leave none.
  for (; i < words; ++i, ++in, out += 2) {
    out[0] = Convert(*in >> 16);
    out[1] = Convert(*in);
  }
}

// Each source pixel is written twice side by side, so one word fills four output pixels.
template <Convert16 Convert>
void DoubleRow16(const uint32_t* in, uint16_t* out, int words) {
  for (int i = 0; i < words; ++i, ++in, out += 4) {
    const uint16_t first = Convert(*in >> 16);
    const uint16_t second = Convert(*in);
    out[0] = first;
    out[1] = first;
    out[2] = second;
    out[3] = second;
  }
}

template <Convert16 Convert>
void Copy16(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  // One source row is width / 2 words, so width 320 gives 160 words and row y starts 160 * y words
  // in.
  const int words = width / 2;
  for (int y = 0; y < height; ++y) {
    CopyRow16<Convert>(source + static_cast<ptrdiff_t>(y) * words,
                       reinterpret_cast<uint16_t*>(dest + static_cast<ptrdiff_t>(y) * pitch),
                       words);
  }
}

template <Convert16 Convert>
void Double16(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  const int words = width / 2;
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = source + static_cast<ptrdiff_t>(y) * words;
    // Source row y fills destination rows 2y and 2y + 1, so `pitch` here is the pitch of the
    // twice-sized surface.
    uint8_t* row = dest + static_cast<ptrdiff_t>(2 * y) * pitch;
    DoubleRow16<Convert>(in, reinterpret_cast<uint16_t*>(row), words);
    // The second row is converted again rather than copied from the first.
    DoubleRow16<Convert>(in, reinterpret_cast<uint16_t*>(row + pitch), words);
  }
}

}  // namespace

void Copy555(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  Copy16<To555>(source, dest, width, height, pitch);
}

void Copy565(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  Copy16<To565>(source, dest, width, height, pitch);
}

void Double555(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  Double16<To555>(source, dest, width, height, pitch);
}

void Double565(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  Double16<To565>(source, dest, width, height, pitch);
}

void Copy32(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  for (int y = 0; y < height; ++y) {
    // At 32 bits, a source row is `width` words, one pixel each.
    const uint32_t* in = source + static_cast<ptrdiff_t>(y) * width;
    auto* out = reinterpret_cast<uint32_t*>(dest + static_cast<ptrdiff_t>(y) * pitch);
    for (int x = 0; x < width; ++x) out[x] = ToRgb32(in[x]);
  }
}

void Double32(const uint32_t* source, uint8_t* dest, int width, int height, int pitch) {
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = source + static_cast<ptrdiff_t>(y) * width;
    uint8_t* row = dest + static_cast<ptrdiff_t>(2 * y) * pitch;
    auto* top = reinterpret_cast<uint32_t*>(row);
    auto* bottom = reinterpret_cast<uint32_t*>(row + pitch);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = ToRgb32(in[x]);
      // One converted pixel fills a 2 x 2 block: two columns in each of the two rows.
      top[2 * x] = top[2 * x + 1] = p;
      bottom[2 * x] = bottom[2 * x + 1] = p;
    }
  }
}

}  // namespace Video
