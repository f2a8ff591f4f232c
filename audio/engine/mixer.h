// The software mixer behind the drivers: the sample table, 64 voices, the
// tick, the stream objects and the mixing of a stretch of output frames.
// It knows nothing of devices, threads or locks: its driver serialises
// every call and runs the callbacks it hands back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "audio/engine/mix_routines.h"
#include "audio/engine/sound_driver.h"

namespace Sound {

struct MixerFormat {
  int rate = 44100;
  int bits = 16;
  int channels = 2;
  bool mix16 = true;         // samples kept as 16-bit (else their upper byte)
  bool interpolation = true;
};

// An end callback that a mixing piece produced, to run once the caller has
// let go of its locks.
struct EndedVoice {
  EndCallback callback;
  uintptr_t arguments[3];
};

class Mixer {
 public:
  static constexpr int kVoices = 64;
  static constexpr int kSamples = 256;
  static constexpr int kGuardSamples = 16;
  static constexpr int kMaxStreams = 8;
  static constexpr int kPieceFrames = 1024;  // frames of the accumulation buffer
  static constexpr int kRingFrames = 32768;  // per channel of a stream

  Mixer();

  // Forgets every sample, voice and stream, and takes a new output format.
  void Configure(const MixerFormat& format);
  void Reset();
  const MixerFormat& Format() const { return format_; }
  int BytesPerFrame() const { return (format_.bits / 8) * format_.channels; }

  // Samples.
  int CreateSample(const int16_t* data, uint32_t lengthBytes, uint32_t loopStartBytes,
                   uint32_t loopEndBytes, int flags);
  void FreeSample(int sample);

  // Voices.
  void StartVoice(int voice, int sample, uint32_t offset, int flags, EndCallback callback,
                  const uintptr_t arguments[3]);
  void SetVoicePosition(int voice, uint32_t offset, int flags);
  void StopVoice(int voice);
  void StopAllVoices();
  uint32_t VoicePosition(int voice) const;
  bool VoiceStopped(int voice) const;
  void SetVoiceVolume(int voice, int volume);
  void SetVoiceRate(int voice, float rate);
  void SetVoicePan(int voice, int pan);

  void SetVoiceCount(int count);
  int VoiceCount() const { return voiceCount_; }
  int MixingVoiceCount() const { return mixingVoices_; }
  int OutputShift() const { return shift_; }
  void SetTempo(float tempo);
  float Tempo() const { return tempo_; }

  // Streams.
  int CreateStream(StreamSource* source);
  void FreeStream(int stream);
  void StartStream(int stream);
  void StopStream(int stream);
  void SetStreamVolume(int stream, int volume);
  bool StreamFinished(int stream) const;
  int StreamCount() const;

  // Mixing. A tick is due when the last one has run out; the caller runs
  // the tick callback (unlocked) and then StartTick, which applies the
  // voices' rates, volumes and pans.
  bool TickDue() const { return samplesLeftInTick_ == 0; }
  void StartTick();
  int SamplesPerTick() const;
  // Mixes at most `frames` frames into `out` in the output format, no
  // further than the end of the tick and the accumulation buffer, and no
  // further than the point where a voice with an end callback ends, so
  // that whatever the callback starts follows it without a gap. Returns
  // the frames written; ended voices' callbacks are appended to `ended`.
  int MixPiece(uint8_t* out, int frames, std::vector<EndedVoice>& ended);
  // For callers without a tick callback or a lock (the speed test, the
  // benchmark): ticks and pieces until `frames` frames are written.
  void MixFrames(uint8_t* out, int frames, std::vector<EndedVoice>& ended);

 private:
  struct Sample {
    bool used = false;
    std::vector<int16_t> data16;  // with the guard samples
    std::vector<int8_t> data8;
    int64_t length = 0;  // all three in 1/2048 samples
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int flags = 0;
  };

  struct Voice {
    const void* data = nullptr;
    int sample = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t loopLength = 0;
    int64_t end = 0;
    int sampleFlags = 0;
    int64_t position = 0;
    int32_t step = 0;
    int volume = 255;
    int pan = 0;
    float rate = 0.0f;
    int leftVolume = 0;
    int rightVolume = 0;
    bool backwards = false;
    bool startRequest = false;
    bool active = false;
    EndCallback callback = nullptr;
    uintptr_t arguments[3] = {0, 0, 0};
  };

  struct Stream {
    bool used = false;
    StreamSource* source = nullptr;
    int channels = 0;
    int voiceBase = -1;         // its first voice, behind the caller's voices
    int rate = 0;
    int samples[2] = {0, 0};    // the rings, one per channel
    int volume = 255;
    bool primed = false;
    bool playing = false;
    bool sourceEnded = false;
    bool finished = false;
    uint64_t decoded = 0;       // frames written into the rings so far
    uint64_t wraps = 0;         // times the first voice went round its ring
    int64_t lastPosition = 0;
    uint64_t endFrame = 0;
  };

  void LoadVoice(Voice& voice, int sample, uint32_t offset, int flags);
  void ApplyVoiceSettings(Voice& voice) const;
  void ApplyStartRequests();
  int FramesUntilCallbackEnd(int limit, std::vector<EndedVoice>& ended);
  void MixVoice(Voice& voice, int frames, std::vector<EndedVoice>& ended);
  void EndVoice(Voice& voice, std::vector<EndedVoice>& ended);
  void WriteOut(uint8_t* out, int frames);
  void UpdateVoiceLayout();
  int StreamVoice(const Stream& stream, int channel) const;
  uint64_t StreamPlayed(Stream& stream);
  void FillStream(Stream& stream, uint64_t upTo);
  void FinishStreams();
  void RefillStreams(int frames);
  void StartStreamVoices(Stream& stream, bool fromStart);
  void UpdateGuard(Sample& sample);

  MixerFormat format_;
  MixRoutine routine_ = nullptr;
  std::array<Sample, kSamples> samples_;
  std::array<Voice, kVoices> voices_;
  std::array<Stream, kMaxStreams> streams_;
  std::vector<int32_t> accumulator_;
  std::vector<int16_t> decodeBuffer_;
  int voiceCount_ = 1;
  int mixingVoices_ = 9;
  int shift_ = 0;
  float tempo_ = 125.0f;
  int samplesLeftInTick_ = 0;
};

// Right shift of the accumulated values for a mixing voice count, before
// the stereo adjustment.
int OutputShiftFor(int mixingVoices, bool mix16);

}  // namespace Sound
