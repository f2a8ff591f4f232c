// Text stamped into the picture (the frames-per-second counter) with our
// 256-glyph 8 x 8 font.
#pragma once

#include <cstdint>
#include <string>

namespace Video {

// 256 glyphs of 8 bytes, one byte per row from the top, bit 0 leftmost.
const uint8_t* OverlayFont();

// A locked surface as the text drawer sees it.
struct SurfaceView {
  uint8_t* pixels;
  int width;
  int height;
  int depth;  // 16 or 32 bits per pixel
  int pitch;  // bytes per row
};

// Draws text with its top-left corner at (x, y): set glyph bits become
// white pixels, clear bits leave the picture as it is; each character
// advances x by 8. Pixels outside the surface are left out.
void DrawOverlayText(const SurfaceView& surface, int x, int y, const std::string& text);

// The counter's text for a frame at `now` ms whose predecessor came at
// `last` ms: "" for the first frame (last == 0), else "%.2f FPS" with the
// rate capped at 99.99.
std::string FpsText(uint32_t now, uint32_t last);

}  // namespace Video
