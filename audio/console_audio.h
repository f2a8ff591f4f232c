// The console audio sink of runs without a sound card that record
// nothing: every buffer counts as played at once. (A run that records the
// console's audio puts it through the sound engine: audio/mixer_recorder.h.)
#pragma once

#include <cstdint>
#include <functional>

#include "core/host.h"

class HeadlessAudioSink : public ConsoleAudioSink {
 public:
  // bufferPlayed is called once per buffer, inside PlayConsoleBuffer.
  explicit HeadlessAudioSink(std::function<void()> bufferPlayed)
      : bufferPlayed_(std::move(bufferPlayed)) {}

  void PlayConsoleBuffer(const uint8_t*, uint32_t) override {
    ++buffers_;
    if (bufferPlayed_) bufferPlayed_();
  }
  void SetConsoleAudioRate(int) override {}
  void SetConsoleSampleBits(int) override {}

  uint32_t BuffersPlayed() const { return buffers_; }

 private:
  std::function<void()> bufferPlayed_;
  uint32_t buffers_ = 0;
};
