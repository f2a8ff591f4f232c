// The console's audio of a run without a sound card, put through the same
// sound engine that plays it on the desktop and recorded to a WAV file:
// each buffer becomes its two voices, the mixer renders them (by hand, not
// in real time, on SDL's silent device) until the buffer has played, the
// rendered frames go to the file, and only then is the buffer reported as
// played. The file is the mixer's 16-bit stereo output at the rate of the
// first buffer; a run is recorded the same every time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/console_output.h"
#include "audio/engine/voice_pool.h"
#include "audio/wav_file.h"
#include "core/host.h"

namespace Sound {
class WaveOutDriver;
}

class MixerRecorder : public ConsoleAudioSink {
 public:
  // bufferPlayed is called once per buffer, inside PlayConsoleBuffer.
  explicit MixerRecorder(std::function<void()> bufferPlayed);
  ~MixerRecorder() override;

  // False, with Error() set, when the file cannot be created.
  bool RecordTo(const std::string& path);
  // Writes the header and puts the file in place (keep), or drops it
  // (an existing file of the name stays as it was); false, with Error()
  // set, when the file could not be written whole. A run that played
  // nothing gives a valid file without samples, at the rate the program
  // set (44100 Hz when it set none).
  bool FinishRecording(bool keep = true);
  const std::string& Error() const { return wav_.Error(); }

  void PlayConsoleBuffer(const uint8_t* samples, uint32_t length) override;
  void SetConsoleAudioRate(int hz) override;
  void SetConsoleSampleBits(int bits) override;

 private:
  bool OpenMixer();
  // Mixes and takes the device's output until the buffer's voice has ended
  // and everything mixed before its end is taken.
  void RenderBuffer(uint32_t length);

  std::function<void()> bufferPlayed_;
  std::unique_ptr<Sound::WaveOutDriver> driver_;
  Sound::VoicePool voices_;
  std::atomic<bool> ended_{false};
  ConsoleAudioOutput console_;
  WavFile wav_;
  int rate_ = 0;
  int bits_ = 16;
  int outputRate_ = 0;
};
