/*
 * Draws text into a locked surface from the 8 x 8 font and formats the frame-rate counter.
 */
#include "video/overlay_text.h"

#include <cstddef>
#include <cstdio>

namespace Video {

void DrawOverlayText(const SurfaceView& surface, int x, int y, const std::string& text) {
  const uint8_t* font = OverlayFont();
  for (const char c : text) {
    // The cast to unsigned char keeps characters above 127 at glyphs 128..255 instead of a
    // negative offset.
    const uint8_t* glyph = font + 8 * static_cast<unsigned char>(c);
    for (int r = 0; r < 8; ++r) {
      const int row = y + r;
      if (row < 0 || row >= surface.height) continue;
      uint8_t* line = surface.pixels + static_cast<ptrdiff_t>(row) * surface.pitch;
      for (int k = 0; k < 8; ++k) {
        const int column = x + k;
        // Bit k of a glyph row is column x + k, so bit 0 is leftmost.
        if (!(glyph[r] & (1u << k)) || column < 0 || column >= surface.width) continue;
        if (surface.depth == 32) {
          reinterpret_cast<uint32_t*>(line)[column] = 0xFFFFFFFFu;
        } else {
          reinterpret_cast<uint16_t*>(line)[column] = 0xFFFF;
        }
      }
    }
    x += 8;
  }
}

std::string FpsText(uint32_t now, uint32_t last) {
  if (last == 0) return "";
  // Equal times would divide by zero, so they show the cap instead; frames 33 ms apart give 1000 /
  // 33, printed as "30.30 FPS".
  float fps = now == last ? 99.99f : 1000.0f / static_cast<float>(now - last);
  if (fps > 99.99f) fps = 99.99f;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f FPS", static_cast<double>(fps));
  return text;
}

}  // namespace Video
