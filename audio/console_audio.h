// Where the console's audio buffers go. The AI registers hand each buffer
// to the sink in use; the sink calls AI::ConsoleBufferCompleted() when the
// buffer has been played (the sound engine from its mixing thread, the
// headless sink at once).
#pragma once

#include <cstdint>

class ConsoleAudioSink {
 public:
  virtual ~ConsoleAudioSink() = default;
  // A buffer of 16-bit stereo samples (or 8-bit, by the sample bits) in
  // RDRAM, words in host order as the flat memory keeps them.
  virtual void PlayConsoleBuffer(const uint8_t* samples, uint32_t lengthInBytes) = 0;
  virtual void SetConsoleAudioRate(int hz) = 0;
  virtual void SetConsoleSampleBits(int bits) = 0;
  // Output could not be opened: buffers complete without being played.
  virtual bool Failed() { return false; }
};

ConsoleAudioSink& ConsoleAudio();
void SetConsoleAudioSink(ConsoleAudioSink* sink);

// Completes every buffer at once, as if it had played, and optionally
// writes what it was given to a WAV file (16-bit stereo PCM at the rate in
// effect for the first buffer).
class HeadlessAudioSink : public ConsoleAudioSink {
 public:
  HeadlessAudioSink() = default;
  ~HeadlessAudioSink() override;

  // Starts recording into path; false when the file cannot be created.
  bool RecordTo(const char* path);
  // Writes the WAV header for what was recorded and closes the file.
  void FinishRecording();

  void PlayConsoleBuffer(const uint8_t* samples, uint32_t lengthInBytes) override;
  void SetConsoleAudioRate(int hz) override;
  void SetConsoleSampleBits(int bits) override;

  int Rate() const { return rate_; }
  int SampleBits() const { return bits_; }
  uint32_t BuffersPlayed() const { return buffers_; }
  uint64_t FramesRecorded() const { return frames_; }

 private:
  struct File;
  File* file_ = nullptr;
  int rate_ = 0;
  int bits_ = 16;
  int recordedRate_ = 0;
  uint32_t buffers_ = 0;
  uint64_t frames_ = 0;
};
