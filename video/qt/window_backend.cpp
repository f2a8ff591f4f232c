// The window back-end: a bitmap in system memory, stretched by the picture
// widget to the client area (+1 pixel each way) when presented. 16-bit
// pictures use the 5-5-5 layout, 32-bit ones 0xFFRRGGBB, and 8-bit ones
// index the palette.
#include <cstring>

#include "video/presentation.h"
#include "video/qt/backend_state.h"
#include "video/qt/display_modes.h"

namespace Video::Backend {

namespace {

void Present() { PublishSurface(); }

void Clear() {
  if (!state.drawing.isNull()) {
    std::memset(state.drawing.bits(), 0, static_cast<size_t>(state.drawing.sizeInBytes()));
  }
}

uint8_t* Lock() {
  state.locked = state.drawing.isNull() ? nullptr : state.drawing.bits();
  return state.locked;
}

void Unlock() { state.locked = nullptr; }

QImage::Format WindowFormat(int depth) {
  switch (depth) {
    case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB555;
    default: return QImage::Format_RGB32;
  }
}

}  // namespace

bool OpenWindowSurface(int width, int height, int depth) {
  QImage bitmap = NewSurface(width, height, WindowFormat(depth));
  if (bitmap.isNull()) return false;
  state.drawing = std::move(bitmap);
  state.locked = nullptr;
  backEnd = PresentationBackEnd{Present, Clear, Lock, Unlock};
  DescribeSurface(/*gdiActive=*/true);
  return true;
}

}  // namespace Video::Backend
