// The picture the window shows before a game draws anything: 480 x 480
// palette indices in our run-length form (see DecodeRleImage) and its 256
// palette entries of red, green, blue. Made by video/qt/make_startup_picture.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Video {

inline constexpr int kStartupPictureSize = 480;
extern const uint8_t kStartupPalette[768];
extern const uint8_t kStartupPictureRle[];
extern const size_t kStartupPictureRleSize;

}  // namespace Video
