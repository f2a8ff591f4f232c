#include "video/display.h"

#include <algorithm>

#include "core/memory.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "video/converters.h"
#include "video/frame_limiter.h"
#include "video/overlay_text.h"
#include "video/presentation.h"

namespace Video {

DisplayState display;
DisplayHooks displayHooks;

namespace {

using Settings::Flag;
using Settings::settings;

enum class Conversion { None, Copy, Double };

// Picks how the frame fits the surface. The surface normally matches the
// mode (or is twice its size in full screen with "Render 320x240 as
// 640x480"); a surface left at another shape by a mode change that did not
// happen gets no frame rather than a conversion past its end.
Conversion ChooseConversion(int width, int height, int depth) {
  if (surface.depth != depth) return Conversion::None;
  if (surface.width == width && surface.height == height) return Conversion::Copy;
  if (!surface.gdiActive && surface.width == 2 * width && surface.height == 2 * height) {
    return Conversion::Double;
  }
  return Conversion::None;
}

void Convert(Conversion how, const uint32_t* source, uint8_t* dest, int width, int height,
             int depth) {
  const bool is565 = !surface.gdiActive && display.pixelFormat.load() == 0x565;
  const int pitch = surface.pitch;
  if (how == Conversion::Copy) {
    if (depth == 32) {
      Copy32(source, dest, width, height, pitch);
    } else if (is565) {
      Copy565(source, dest, width, height, pitch);
    } else {
      Copy555(source, dest, width, height, pitch);
    }
  } else if (depth == 32) {
    Double32(source, dest, width, height, pitch);
  } else if (is565) {
    Double565(source, dest, width, height, pitch);
  } else {
    Double555(source, dest, width, height, pitch);
  }
}

// 0 in lastFrameTime stands for "no frame yet", so the first millisecond
// counts as 1. Frames presented while the counter is off clear it: the
// first frame after it is switched on has no rate to show yet.
void StampFps(uint8_t* pixels) {
  const uint32_t now = std::max<uint32_t>(1, Clock::Milliseconds());
  const std::string text = FpsText(now, display.lastFrameTime.load());
  if (!text.empty()) {
    DrawOverlayText({pixels, surface.width, surface.height, surface.depth, surface.pitch}, 0, 0,
                    text);
  }
  display.lastFrameTime.store(now);
}

}  // namespace

// The frame must lie inside RDRAM; an origin pointing elsewhere shows
// black instead of reading memory the console does not have.
const uint32_t* FrameWords(int width, int height, int depth) {
  const uint32_t start = display.origin.load() & Memory::kPhysicalMask & ~3u;
  const uint64_t bytes = static_cast<uint64_t>(width) * height * (depth / 8);
  if (Memory::base == nullptr || start + bytes > Memory::kRdramSize) return nullptr;
  return reinterpret_cast<const uint32_t*>(Memory::base + start);
}

void ApplyDisplayMode() {
  if (displayHooks.applyDisplayMode) displayHooks.applyDisplayMode();
}

void DisplayState::Serialize(StateVisitor& visitor) {
  visitor("modeWidth", modeWidth);
  visitor("modeHeight", modeHeight);
  visitor("depth", depth);
  visitor("origin", origin);
  visitor("blank", blank);
}

namespace {

class VideoOutput : public DisplayOutput {
 public:
  void SetFramePixelSize(int bits) override {
    if (display.depth.load() == bits) return;
    display.depth.store(bits);
    ApplyDisplayMode();
  }

  void SetFrameOrigin(uint32_t origin) override { display.origin.store(origin); }

  void SetFrameWidth(uint32_t width) override {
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

  void SetBlank(bool blank) override { display.blank.store(blank); }

  void PresentFrame() override {
    const int depth = display.depth.load();
    if (depth == 8) return;
    // Waiting happens before the back-end is taken, so the window thread is
    // never held up by a tick.
    if (Flag(settings.lockFrameRate) && FrameLimiterRunning()) WaitForFrameTick();

    std::lock_guard<std::mutex> lock(backEndMutex);
    if (backEnd.Lock == nullptr) return;
    const int width = display.modeWidth.load();
    const int height = display.modeHeight.load();
    const uint32_t* source = FrameWords(width, height, depth);
    if (display.blank.load() || source == nullptr) {
      backEnd.Clear();
      backEnd.Present();
      return;
    }
    const Conversion how = ChooseConversion(width, height, depth);
    if (how == Conversion::None) return;
    uint8_t* pixels = backEnd.Lock();
    if (pixels == nullptr) return;
    Convert(how, source, pixels, width, height, depth);
    if (Flag(settings.showFps)) {
      StampFps(pixels);
    } else {
      display.lastFrameTime.store(0);
    }
    backEnd.Unlock();
    backEnd.Present();
  }

  void ResetPicture() override {
    display.depth.store(8);
    ApplyDisplayMode();
  }
};

}  // namespace

DisplayOutput& Output() {
  static VideoOutput output;
  return output;
}

void ToggleFullScreen() {
  Settings::SetFlag(settings.windowed, !Flag(settings.windowed));
  ApplyDisplayMode();
}

void RequestToggleFullScreen() { Machine::Post(ToggleFullScreen); }

}  // namespace Video
