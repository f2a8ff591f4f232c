// The decoders behind the music player's stream objects: RIFF WAVE (our
// own reader), MPEG audio layers 1-3 (libmpg123) and tracker modules
// (libopenmpt). Each opens what it is given or says why it cannot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/sound_driver.h"

namespace Sound {

enum class MusicError {
  None = 0,
  FileNotFound = 1,
  UnknownType = 2,
  OutOfMemory = 3,
  Damaged = 4,  // recognised, but its content cannot be read
};

// Module-player compatibility options, bit 0 "Cubic Player" and bit 1
// "XTC-Play".
inline constexpr int kCubicPlayerEmulation = 1;
inline constexpr int kXtcPlayEmulation = 2;

// Null with the reason on failure.
std::unique_ptr<StreamSource> OpenWavSource(const std::string& path, MusicError* error);
std::unique_ptr<StreamSource> OpenMpegSource(const std::string& path, MusicError* error);
// Renders at `rate` (the output's, so the mixer need not resample).
std::unique_ptr<StreamSource> OpenModuleSource(const std::vector<uint8_t>& data, int rate,
                                               int compatibility, MusicError* error);

}  // namespace Sound
