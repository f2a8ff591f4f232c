// A WAV file of 16-bit stereo PCM, written as it comes: room for the
// header first, the header itself once the length and rate are known.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
 public:
  WavFile() = default;
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // False when the file cannot be created.
  bool Create(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Frames of interleaved little-endian left/right samples.
  void Append(const uint8_t* frames, uint32_t frameCount);
  uint64_t Frames() const { return frames_; }
  // Writes the header for `rate` and closes; false when anything could not
  // be written.
  bool Finish(int rate);

 private:
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
  bool failed_ = false;
};
