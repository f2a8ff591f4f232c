// Helpers for the sound tests: SDL's dummy audio driver (set before any
// test opens a device), a driver driven by hand instead of in real time,
// and small files the tests write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/engine/wave_out_driver.h"

namespace AudioTest {

// Stops the driver's own passes and the device, then hands out everything
// already mixed, so that what comes next is decided by the test alone.
void PauseAndDrain(Sound::WaveOutDriver& driver);

// Plays `frames` frames as the device would, mixing whenever the loop
// buffer has room (again at once when a pass stopped at a voice's end, as
// the woken mixing thread does). Returns the bytes the device played.
std::vector<uint8_t> Render(Sound::WaveOutDriver& driver, int frames);

// 16-bit output as (left, right) pairs.
struct Frame {
  int left;
  int right;
};
std::vector<Frame> Frames16(const std::vector<uint8_t>& bytes, int channels);

// A directory of its own for this test process, removed at exit.
std::string TempDir();
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);

// A RIFF WAVE file image with PCM data.
std::vector<uint8_t> WaveImage(int channels, int rate, int bits, const std::vector<uint8_t>& data);
// A 4-channel 31-instrument MOD ("M.K.") with one looping square-wave
// instrument, one pattern of `rows` rows (speed 6, tempo 125) whose first
// row plays a note, ended by a pattern break on its last row.
std::vector<uint8_t> ModImage(int rows);

// Root mean square of 16-bit samples.
double Rms(const int16_t* samples, size_t count);

}  // namespace AudioTest
