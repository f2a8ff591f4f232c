// The video output's record of the console picture: where the frame buffer
// is, how big the picture is and how many bits a pixel has, as the VI
// registers set them. At every vertical retrace PresentFrame converts the
// frame buffer into the presentation back-end's surface (video/presentation.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/host.h"
#include "core/serialize.h"

namespace Video {

struct DisplayState {
  std::atomic<int> modeWidth{640};   // 320 or 640
  std::atomic<int> modeHeight{480};  // 240 or 480
  // 8 until the game sets a VI pixel size (no picture); then 16 or 32.
  std::atomic<int> depth{8};
  std::atomic<uint32_t> origin{0};   // VI origin, a console address
  std::atomic<bool> blank{false};    // VI pixel size 0: display off
  // The full-screen surface's 16-bit layout: 0x565, otherwise 5-5-5.
  std::atomic<uint16_t> pixelFormat{0};
  std::atomic<uint32_t> lastFrameTime{0};  // ms; 0 = no frame counted yet
  std::atomic<int> clientWidth{640};
  std::atomic<int> clientHeight{480};

  // What a running picture needs again after a reload: the mode, depth,
  // origin and blank flag (the rest belongs to the window).
  void Serialize(StateVisitor& visitor);
};

extern DisplayState display;

// The frame buffer as host words (two 16-bit pixels each, the first in the
// upper half, or one 32-bit pixel), or null when a frame of this size at
// the VI origin would not lie inside RDRAM.
const uint32_t* FrameWords(int width, int height, int depth);

// The video output as the VI and the retrace reach it through the host
// (core/host.h), on the emulation thread. PresentFrame waits for the
// limiter when it is on, converts the frame into the back-end's surface,
// stamps the FPS counter and presents; it does nothing while depth is 8 or
// no back-end is open. ResetPicture goes back to "no picture" (depth 8) and
// re-applies the display.
DisplayOutput& Output();

// Full screen <-> window on the emulation thread: flips the `windowed`
// setting without saving it and re-applies the display mode.
void ToggleFullScreen();
// Any thread: posts ToggleFullScreen to the emulation thread, which runs it
// at its next instruction boundary.
void RequestToggleFullScreen();

// What the host side of the display does; filled in by the desktop shell.
// An empty hook does nothing, which is what a run without a window wants.
struct DisplayHooks {
  // Sizes the surfaces and the window for the current picture.
  void (*applyDisplayMode)() = nullptr;
};
extern DisplayHooks displayHooks;

void ApplyDisplayMode();

}  // namespace Video
