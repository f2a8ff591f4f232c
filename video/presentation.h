// What the frame presentation draws into: the back-end's table of four
// operations and the shape of its surface, filled in by the window or the
// full-screen back-end when it opens or changes mode. Runs without a
// window leave the table empty and nothing is drawn.
//
// One lock guards all of it. PresentFrame holds it from Lock to Present,
// and every mode change holds it while it swaps surfaces, so a mode never
// changes under a frame conversion. Holders never wait for anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Video {

struct PresentationBackEnd {
  void (*Present)() = nullptr;  // show the surface
  void (*Clear)() = nullptr;    // fill the surface with black
  uint8_t* (*Lock)() = nullptr;  // surface address, or null when it cannot be drawn
  void (*Unlock)() = nullptr;
};

struct SurfaceShape {
  int width = 0;
  int height = 0;
  int depth = 0;  // 8, 16 or 32 bits per pixel
  int pitch = 0;  // bytes per row
  bool gdiActive = false;  // the window back-end, not full screen
};

extern PresentationBackEnd backEnd;
extern SurfaceShape surface;
extern std::mutex backEndMutex;

// An 8-bit picture: width x height palette indices, rows top down.
struct Image8 {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;
};

// Decodes our run-length form: a byte below 0xC0 is one pixel; a byte of
// 0xC0 or more repeats the following byte (byte & 0x3F) times. Stops at
// width x height pixels; pixels the data runs out before stay 0.
void DecodeRleImage(Image8* image, int width, int height, const uint8_t* data, size_t size);
// The encoder our picture generator uses; DecodeRleImage undoes it.
std::vector<uint8_t> EncodeRleImage(const uint8_t* pixels, size_t count);

// Copies an 8-bit picture into an 8-bit surface with its top-left corner
// at (x, y), leaving out what falls outside.
void DrawImage8(uint8_t* surfacePixels, int surfaceWidth, int surfaceHeight, int pitch, int x,
                int y, const Image8& image);

}  // namespace Video
