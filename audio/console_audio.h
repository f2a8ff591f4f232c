// The console audio sink of runs without a sound card: every buffer counts
// as played at once, and what it was given can be recorded to a WAV file
// (16-bit stereo PCM at the rate in effect for the first buffer).
#pragma once

#include <cstdint>
#include <functional>

#include "core/host.h"

class HeadlessAudioSink : public ConsoleAudioSink {
 public:
  // bufferPlayed is called once per buffer, inside PlayConsoleBuffer.
  explicit HeadlessAudioSink(std::function<void()> bufferPlayed);
  ~HeadlessAudioSink() override;

  // Starts recording into path; false when the file cannot be created.
  bool RecordTo(const char* path);
  // Writes the WAV header for what was recorded and closes the file.
  void FinishRecording();

  void PlayConsoleBuffer(const uint8_t* samples, uint32_t length) override;
  void SetConsoleAudioRate(int hz) override;
  void SetConsoleSampleBits(int bits) override;

  uint32_t BuffersPlayed() const { return buffers_; }
  uint64_t FramesRecorded() const { return frames_; }

 private:
  struct File;
  std::function<void()> bufferPlayed_;
  File* file_ = nullptr;
  int rate_ = 0;
  int bits_ = 16;
  int recordedRate_ = 0;
  uint32_t buffers_ = 0;
  uint64_t frames_ = 0;
};
