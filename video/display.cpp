#include "video/display.h"

#include "core/memory.h"

namespace Video {

DisplayState display;
DisplayHooks displayHooks;

namespace {
void ApplyDisplayMode() {
  if (displayHooks.applyDisplayMode) displayHooks.applyDisplayMode();
}
}  // namespace

uint8_t* FrameSource() { return Memory::HostAddress(display.origin.load()); }

void SetFramePixelSize(int bits) {
  if (display.depth.load() == bits) return;
  display.depth.store(bits);
  ApplyDisplayMode();
}

void SetFrameOrigin(uint32_t origin) { display.origin.store(origin); }

void SetFrameWidth(uint32_t width) {
  if (static_cast<int>(width) == display.modeWidth.load()) return;
  if (width == 320) {
    display.modeWidth.store(320);
    display.modeHeight.store(240);
  } else if (width == 640) {
    display.modeWidth.store(640);
    display.modeHeight.store(480);
  }
  ApplyDisplayMode();
}

void SetBlank(bool blank) { display.blank.store(blank); }

void PresentFrame() {
  if (display.depth.load() == 8) return;
  if (displayHooks.presentFrame) displayHooks.presentFrame();
}

void ResetPicture() {
  display.depth.store(8);
  if (displayHooks.refresh) displayHooks.refresh();
  ApplyDisplayMode();
}

}  // namespace Video
