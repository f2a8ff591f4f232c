// The console's audio through the sound engine. Each buffer the machine
// hands over is split into its two channels and played as two one-shot
// voices (pan -127 and +127); when the first (left) voice ends, the buffer
// has been played and the machine is told so, through the function given
// at construction. That function runs on the engine's mixing thread with
// no engine or device lock held, exactly once per buffer; it must not wait
// for anything (the machine posts the completion to its own thread).
//
// Whenever a buffer cannot be played (no output, output failed or lost,
// console audio switched off by the mix mode, no free voice, no rate yet,
// an unknown sample size) it counts as played at once: the completion is
// called inside PlayConsoleBuffer, so the console's audio queue never
// stands still.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "audio/console_audio.h"

namespace Sound {
class SoundDriver;
class VoicePool;
}  // namespace Sound

class ConsoleAudioOutput : public ConsoleAudioSink {
 public:
  explicit ConsoleAudioOutput(std::function<void()> bufferCompleted);
  // Detach first: a callback of the driver's mixing thread may still be on
  // its way until the driver is closed.
  ~ConsoleAudioOutput() override;

  // Plays on `driver` (open) with voices from `voices` from now on.
  void Attach(Sound::SoundDriver* driver, Sound::VoicePool* voices);
  // Plays nothing any more; a buffer still playing counts as played.
  void Detach();
  // Mix mode: off silences the console; a buffer still playing counts as
  // played.
  void SetConsoleAudioOn(bool on);
  // The emulation stops (it is being stopped or reset): silence, and the
  // completion of a buffer still playing is dropped.
  void Stop();
  // The output device went away: a buffer still playing counts as played
  // and every later one completes at once. Safe on the mixing thread.
  void DeviceLost();
  // The output could not be opened.
  void SetFailed(bool failed);

  void PlayConsoleBuffer(const uint8_t* samples, uint32_t lengthInBytes) override;
  void SetConsoleAudioRate(int hz) override;
  void SetConsoleSampleBits(int bits) override;
  bool Failed() { return failed_.load(); }

  int Rate() const { return rate_.load(); }
  int SampleBits() const { return bits_.load(); }
  // A buffer is playing and its completion is still to come.
  bool Playing() const { return pending_.load() != 0; }

 private:
  static void VoiceEnded(uintptr_t self, uintptr_t generation, uintptr_t unused);
  // Stops and frees the voices and samples of the current buffer (mutex_
  // held).
  void ReleaseBuffer();
  // Loads and starts a buffer; false when it cannot be played (mutex_ held).
  bool StartBuffer(const uint8_t* samples, uint32_t lengthInBytes);
  // Takes the completion still due, if any.
  bool TakePending() { return pending_.exchange(0) != 0; }

  const std::function<void()> bufferCompleted_;
  std::mutex mutex_;  // the driver, the voice pool and the current buffer
  Sound::SoundDriver* driver_ = nullptr;
  Sound::VoicePool* voices_ = nullptr;
  bool on_ = true;
  std::atomic<bool> failed_{false};
  std::atomic<int> rate_{0};
  std::atomic<int> bits_{16};
  int voice_[2] = {-1, -1};
  int sample_[2] = {0, 0};
  uint64_t generation_ = 0;
  // The buffer whose completion is due (its generation), 0 for none. The
  // end callback and the paths that give up a buffer race for it; whoever
  // takes it calls the completion.
  std::atomic<uint64_t> pending_{0};
  std::vector<int16_t> channels_[2];
};
