/*
 * Checks the pixel converters, the overlay text and the 8-bit run-length images against values
 * worked out by hand. Source frames are built as host words holding two 16-bit console pixels, or
 * one 32-bit pixel. Each converter writes into a byte surface that is first filled with a marker
 * byte, so any stray write shows. Pixel16 and Pixel32 read pixels back in host byte order at y *
 * pitch plus x times the pixel size.
 */
#include "video/converters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/overlay_text.h"
#include "video/presentation.h"

namespace {

// Host words as RDRAM holds them: the pixel at the lower console address
// in the upper half.
uint32_t Word(uint16_t first, uint16_t second) { return uint32_t{first} << 16 | second; }

// Reads the pixel at column x, row y in host byte order, the layout the converters write, so a
// row's padding is skipped by pitch.
uint16_t Pixel16(const std::vector<uint8_t>& surface, int pitch, int x, int y) {
  uint16_t p;
  std::memcpy(&p, surface.data() + y * pitch + 2 * x, 2);
  return p;
}

uint32_t Pixel32(const std::vector<uint8_t>& surface, int pitch, int x, int y) {
  uint32_t p;
  std::memcpy(&p, surface.data() + y * pitch + 4 * x, 4);
  return p;
}

// The expected values show 5-5-5 as the console pixel shifted right by one, which drops its alpha
// bit. They show 5-6-5 as red and green kept in place and blue moved down a bit; e.g. 0xFFFF gives
// 0xFFC0 | 0x1F = 0xFFDF.
TEST(ConvertersTest, PixelLayouts) {
  struct Case {
    uint16_t console;
    uint16_t as555;
    uint16_t as565;
  } cases[] = {
      {0xFFFF, 0x7FFF, 0xFFDF},  // white
      {0x0001, 0x0000, 0x0000},  // alpha only
      {0xF800, 0x7C00, 0xF800},  // red
      {0x07C0, 0x03E0, 0x07C0},  // green: the 6-bit field's low bit stays 0
      {0x003E, 0x001F, 0x001F},  // blue
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Video::To555(c.console), c.as555) << std::hex << c.console;
    EXPECT_EQ(Video::To565(c.console), c.as565) << std::hex << c.console;
  }
  // A 32-bit console pixel reads as RRGGBBAA: the alpha byte 0x44 drops out and the top byte
  // becomes an opaque 0xFF.
  EXPECT_EQ(Video::ToRgb32(0x11223344), 0xFF112233u);
}

// Every converter keeps the console's pixel order, writes rows `pitch`
// apart and never touches the padding at the end of a row.
TEST(ConvertersTest, OrderPitchAndPadding) {
  constexpr int kWidth = 16, kHeight = 3;
  // Two 16-bit pixels per source word, so 8 words a row.
  std::vector<uint32_t> source(kWidth / 2 * kHeight);
  for (size_t i = 0; i < source.size(); ++i) {
    // Word i holds pixels 2i and 2i + 1, so pixel n carries the value 0x1000 + 2n and every
    // position has a distinct expected value.
    source[i] = Word(static_cast<uint16_t>(0x1000 + 4 * i), static_cast<uint16_t>(0x1002 + 4 * i));
  }
  // 6 bytes of padding after the 32 bytes of pixels in each row.
  const int pitch = kWidth * 2 + 6;
  // 0xAA marks every byte the converter must leave alone.
  std::vector<uint8_t> surface(pitch * kHeight, 0xAA);
  Video::Copy555(source.data(), surface.data(), kWidth, kHeight, pitch);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint16_t console = static_cast<uint16_t>(0x1000 + 2 * (y * kWidth + x));
      ASSERT_EQ(Pixel16(surface, pitch, x, y), Video::To555(console)) << x << "," << y;
    }
    for (int k = kWidth * 2; k < pitch; ++k) ASSERT_EQ(surface[y * pitch + k], 0xAA);
  }

  // Refilled so the 5-6-5 pass cannot succeed on bytes left by the 5-5-5 one.
  std::fill(surface.begin(), surface.end(), 0xAA);
  Video::Copy565(source.data(), surface.data(), kWidth, kHeight, pitch);
  EXPECT_EQ(Pixel16(surface, pitch, 0, 0), Video::To565(0x1000));
  EXPECT_EQ(Pixel16(surface, pitch, 1, 0), Video::To565(0x1002));
  // Row 2, column 0 is pixel 32, so its console value is 0x1000 + 64 = 0x1040.
  EXPECT_EQ(Pixel16(surface, pitch, 0, 2), Video::To565(0x1000 + 2 * 2 * kWidth));
  EXPECT_EQ(surface[pitch - 1], 0xAA);
}

TEST(ConvertersTest, DoublersMakeTwoByTwoBlocks) {
  constexpr int kWidth = 4, kHeight = 2;
  const std::vector<uint32_t> source = {Word(0xFFFF, 0x0001), Word(0xF800, 0x07C0),
                                        Word(0x003E, 0x0000), Word(0x1234, 0x5678)};
  const uint16_t console[kHeight][kWidth] = {{0xFFFF, 0x0001, 0xF800, 0x07C0},
                                             {0x003E, 0x0000, 0x1234, 0x5678}};
  // A doubled row is 8 pixels, 16 bytes, plus 4 bytes of padding; the surface has twice the
  // source's rows.
  const int pitch = 2 * kWidth * 2 + 4;
  std::vector<uint8_t> surface(pitch * 2 * kHeight, 0xAA);
  Video::Double565(source.data(), surface.data(), kWidth, kHeight, pitch);
  for (int y = 0; y < 2 * kHeight; ++y) {
    for (int x = 0; x < 2 * kWidth; ++x) {
      // Output pixel (x, y) comes from console pixel (x / 2, y / 2), so each console pixel fills a
      // 2 x 2 block.
      ASSERT_EQ(Pixel16(surface, pitch, x, y), Video::To565(console[y / 2][x / 2])) << x << "," << y;
    }
  }
  // Written over the 5-6-5 output: (1, 1) comes from 0xFFFF and (2, 0) from the alpha-only 0x0001,
  // which 5-5-5 turns to 0.
  Video::Double555(source.data(), surface.data(), kWidth, kHeight, pitch);
  EXPECT_EQ(Pixel16(surface, pitch, 1, 1), 0x7FFF);
  EXPECT_EQ(Pixel16(surface, pitch, 2, 0), 0x0000);
  EXPECT_EQ(surface[pitch - 1], 0xAA);
}

TEST(ConvertersTest, ThirtyTwoBitCopyAndDoubler) {
  // One RRGGBBAA pixel per word here; e.g. 0xFF000080 is red with alpha 0x80 and becomes
  // 0xFFFF0000.
  const std::vector<uint32_t> source = {0xFF000080, 0x00FF0080, 0x0000FF80, 0x80808000};
  // Two pixels of 4 bytes, then 8 bytes of padding.
  const int pitch = 2 * 4 + 8;
  std::vector<uint8_t> surface(pitch * 2, 0xAA);
  Video::Copy32(source.data(), surface.data(), 2, 2, pitch);
  EXPECT_EQ(Pixel32(surface, pitch, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel32(surface, pitch, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel32(surface, pitch, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(Pixel32(surface, pitch, 1, 1), 0xFF808080u);
  EXPECT_EQ(surface[pitch - 1], 0xAA);

  // No padding: four doubled pixels of 4 bytes fill each row exactly.
  const int doubledPitch = 4 * 4;
  std::vector<uint8_t> doubled(doubledPitch * 4);
  Video::Double32(source.data(), doubled.data(), 2, 2, doubledPitch);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Source index (y / 2) * 2 + x / 2 picks the pixel this 2 x 2 block came from.
      EXPECT_EQ(Pixel32(doubled, doubledPitch, x, y), Video::ToRgb32(source[(y / 2) * 2 + x / 2]));
    }
  }
}

// The expected texts follow 1000 divided by the milliseconds since the last frame, to two decimals
// and capped at 99.99: 12 ms gives 83.33, 40 ms gives 25.00, and 5 ms or 0 ms give the cap. A last
// time of 0 yields no text.
TEST(OverlayTextTest, FpsTexts) {
  EXPECT_EQ(Video::FpsText(5000, 0), "");            // the first frame
  EXPECT_EQ(Video::FpsText(5000, 5000), "99.99 FPS");  // same millisecond
  EXPECT_EQ(Video::FpsText(5012, 5000), "83.33 FPS");
  EXPECT_EQ(Video::FpsText(5005, 5000), "99.99 FPS");  // capped
  EXPECT_EQ(Video::FpsText(5040, 5000), "25.00 FPS");
}

TEST(OverlayTextTest, GlyphBitsBecomeWhitePixelsOnly) {
  // The font holds 8 bytes per character code, one byte per row.
  const uint8_t* glyph = Video::OverlayFont() + 8 * '0';
  // A 16-bit surface without padding; the 0x11 fill reads as the pixel 0x1111.
  const int width = 12, height = 10, pitch = width * 2;
  std::vector<uint8_t> pixels(pitch * height, 0x11);
  // Drawn at (-2, 3): the left two glyph columns fall outside the surface.
  Video::DrawOverlayText({pixels.data(), width, height, 16, pitch}, -2, 3, "0");
  // Row 3 + r must lie inside the 10 rows, so glyph rows 0 to 6 are checked and row 7 falls below
  // the surface.
  for (int r = 0; r < 8 && 3 + r < height; ++r) {
    for (int k = 2; k < 8; ++k) {
      // Bit k of a glyph row is column k from the left. A set bit gives white 0xFFFF; a clear bit
      // leaves the background as it was.
      const uint16_t expected = (glyph[r] >> k) & 1 ? 0xFFFF : 0x1111;
      EXPECT_EQ(Pixel16(pixels, pitch, k - 2, 3 + r), expected) << r << "," << k;
    }
  }
  // Above the text the surface is untouched.
  EXPECT_EQ(Pixel16(pixels, pitch, 0, 0), 0x1111);
  // Readable ASCII: every printable glyph has some pixels, the blank none.
  for (int c = '!'; c <= '~'; ++c) {
    bool any = false;
    for (int r = 0; r < 8; ++r) any |= Video::OverlayFont()[8 * c + r] != 0;
    EXPECT_TRUE(any) << static_cast<char>(c);
  }
  for (int r = 0; r < 8; ++r) EXPECT_EQ(Video::OverlayFont()[8 * ' ' + r], 0);
}

TEST(OverlayTextTest, ThirtyTwoBitSurfaceAndAdvance) {
  const int width = 24, height = 8, pitch = width * 4;
  std::vector<uint8_t> pixels(pitch * height, 0);
  Video::DrawOverlayText({pixels.data(), width, height, 32, pitch}, 0, 0, "11");
  const uint8_t* glyph = Video::OverlayFont() + 8 * '1';
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      const uint32_t expected = (glyph[r] >> k) & 1 ? 0xFFFFFFFFu : 0u;
      EXPECT_EQ(Pixel32(pixels, pitch, k, r), expected);
      // The second glyph starts 8 pixels to the right of the first, so each character advances by
      // the glyph's width.
      EXPECT_EQ(Pixel32(pixels, pitch, 8 + k, r), expected);
    }
  }
}

TEST(RleImageTest, LiteralsAndRuns) {
  // Literal 5, a run of three 0xC7, literal 0xBF, a run of 0x3F zeros
  // that is cut at the picture's end.
  const uint8_t data[] = {5, 0xC3, 0xC7, 0xBF, 0xFF, 0x00};
  Video::Image8 image;
  // Bytes from 0xC0 up are run headers whose low 6 bits give the count, with the value in the next
  // byte; smaller bytes are single pixels. 0xC7 as a value goes through the header 0xC3, while
  // 0xBF passes as a literal. 1 + 3 + 1 pixels leave 7 of the 12, and the run of 63 zeros stops
  // there.
  Video::DecodeRleImage(&image, 4, 3, data, sizeof data);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 3);
  const std::vector<uint8_t> expected = {5, 0xC7, 0xC7, 0xC7, 0xBF, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(image.pixels, expected);

  // Data that ends early (a run without its value) leaves zeros.
  const uint8_t cut[] = {1, 2, 0xC4};
  // The header 0xC4 has no value byte, so decoding stops after 2 of the 4 pixels.
  Video::DecodeRleImage(&image, 2, 2, cut, sizeof cut);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{1, 2, 0, 0}));
}

TEST(RleImageTest, EncoderRoundTrips) {
  std::vector<uint8_t> pixels;
  // 200 sevens make a long run. After it, every seventh pixel is 0xD0, at or above 0xC0, so a bare
  // byte would read as a header. The rest are i / 3, from 66 to 166, repeating in threes.
  for (int i = 0; i < 500; ++i) pixels.push_back(static_cast<uint8_t>(i < 200 ? 7 : i % 7 == 0 ? 0xD0 : i / 3));
  const std::vector<uint8_t> data = Video::EncodeRleImage(pixels.data(), pixels.size());
  Video::Image8 image;
  // 25 x 20 is the 500 pixels that were encoded.
  Video::DecodeRleImage(&image, 25, 20, data.data(), data.size());
  EXPECT_EQ(image.pixels, pixels);
  EXPECT_LT(data.size(), pixels.size());
}

TEST(DrawImage8Test, ClipsAtTheSurfaceEdges) {
  Video::Image8 image;
  image.width = 3;
  image.height = 2;
  image.pixels = {1, 2, 3, 4, 5, 6};
  const int pitch = 6;
  std::vector<uint8_t> surface(pitch * 3, 0);
  // A 3 x 2 image at (2, 2) on a 4 x 3 surface: only row 2 and columns 2 and 3 fall inside, so
  // only pixels 1 and 2 are drawn.
  Video::DrawImage8(surface.data(), 4, 3, pitch, 2, 2, image);
  EXPECT_EQ(surface[2 * pitch + 2], 1);
  EXPECT_EQ(surface[2 * pitch + 3], 2);
  EXPECT_EQ(surface[2 * pitch + 4], 0);  // past the surface's width, in the row padding
  // Exactly two bytes of the whole surface were written.
  EXPECT_EQ(std::count(surface.begin(), surface.end(), 0), static_cast<long>(surface.size()) - 2);
}

}  // namespace
