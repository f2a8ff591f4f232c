// A WAV file of 16-bit stereo PCM, written as it comes: room for the
// header first, the header itself once the length and rate are known. The
// file appears whole at Finish() (a temporary file renamed over the name),
// so a run that fails leaves an existing file of that name as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // False, with Error() set, when the file cannot be created.
  bool Create(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Frames of interleaved little-endian left/right samples.
  void Append(const uint8_t* frames, uint32_t frameCount);
  uint64_t Frames() const { return frames_; }
  // Writes the header for `rate` and puts the file in place; false, with
  // Error() set, when anything could not be written.
  bool Finish(int rate);
  // Drops what was written; an existing file of the name stays as it was.
  void Discard() { file_.Discard(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  Files::OutputFile file_;
  uint64_t frames_ = 0;
  int error_ = 0;  // the first write's failure (an errno value)
};
