// The full-screen back-end: an off-screen surface in the screen's 16-bit
// layout (5-6-5), 32-bit 0xFFRRGGBB or 8-bit with the palette, shown by
// the picture widget over the whole screen, scaled to keep 4:3.
#include <cstring>

#include "video/presentation.h"
#include "video/qt/backend_state.h"
#include "video/qt/display_modes.h"

namespace Video::Backend {

namespace {

void Present() { PublishSurface(); }

void Clear() {
  if (state.drawing.isNull()) return;
  std::memset(state.drawing.bits(), 0,
              static_cast<size_t>(state.drawing.bytesPerLine()) * state.drawing.height());
}

uint8_t* Lock() {
  state.locked = state.drawing.isNull() ? nullptr : state.drawing.bits();
  return state.locked;
}

void Unlock() { state.locked = nullptr; }

QImage::Format FullScreenFormat(int depth) {
  switch (depth) {
    case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB16;
    default: return QImage::Format_RGB32;
  }
}

}  // namespace

bool OpenFullScreenSurface(int width, int height, int depth) {
  QImage offScreen = NewSurface(width, height, FullScreenFormat(depth));
  if (offScreen.isNull()) return false;
  state.drawing = std::move(offScreen);
  state.locked = nullptr;
  backEnd = PresentationBackEnd{Present, Clear, Lock, Unlock};
  DescribeSurface(/*gdiActive=*/false);
  return true;
}

}  // namespace Video::Backend
