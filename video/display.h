// The video output's record of the console picture: where the frame buffer
// is, how big the picture is and how many bits a pixel has, as the VI
// registers set them. The picture is taken from RDRAM at every vertical
// retrace by PresentFrame.
#pragma once

#include <atomic>
#include <cstdint>

namespace Video {

struct DisplayState {
  std::atomic<int> modeWidth{640};   // 320 or 640
  std::atomic<int> modeHeight{480};  // 240 or 480
  // 8 until the game sets a VI pixel size (no picture); then 16 or 32.
  std::atomic<int> depth{8};
  std::atomic<uint32_t> origin{0};   // VI origin, a console address
  std::atomic<bool> blank{false};    // VI pixel size 0: display off
  std::atomic<uint16_t> pixelFormat{0};
  std::atomic<uint32_t> lastFrameTime{0};
  std::atomic<int> clientWidth{640};
  std::atomic<int> clientHeight{480};
};

extern DisplayState display;

// Host address of the frame buffer.
uint8_t* FrameSource();

// Called by the VI register writes on the emulation thread.
void SetFramePixelSize(int bits);
void SetFrameOrigin(uint32_t origin);
void SetFrameWidth(uint32_t width);
void SetBlank(bool blank);

// Called by the vertical-retrace event on the emulation thread.
void PresentFrame();

// Back to "no picture" (depth 8) when emulation starts or an image loads,
// and the display re-applied.
void ResetPicture();

// What the host side of the display does; filled in by the desktop shell.
// Empty hooks do nothing, which is what a run without a window wants.
struct DisplayHooks {
  void (*applyDisplayMode)() = nullptr;
  void (*presentFrame)() = nullptr;
  void (*refresh)() = nullptr;
};
extern DisplayHooks displayHooks;

}  // namespace Video
