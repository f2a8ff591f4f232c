/*
 * Mixes voices that play copies of samples into 8- or 16-bit interleaved output. MixFrames fills
 * the output in pieces. Each piece is cut at the end of the tick, at kPieceFrames, and at the
 * frame where the next voice with a callback ends. Each piece starts a tick if one is due and
 * applies start requests. It then sums every active voice into the int32 accumulator through the
 * selected routine, and shifts and clamps the sums into the output. Ended voices' callbacks are
 * collected in `ended` for the caller, not called here. Configure resets every sample and voice.
 */
#include "audio/engine/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Sound {

namespace {

// Positions are kept in 1/2048 samples.
constexpr int kFraction = 11;
// One whole sample in fixed point; for example, 5120 is sample 2 and a half.
constexpr int64_t kOne = int64_t{1} << kFraction;
// Longest sample the table takes (about 24 s at 44.1 kHz); longer sound is
// streamed.
constexpr uint32_t kMaxSampleFrames = 1u << 20;
// A voice moves at most this many samples per output frame.
constexpr int32_t kMaxStep = int32_t{1} << 24;
constexpr int kDecodeFrames = 4096;

// Either flag makes a sample loop.
bool Loops(int flags) { return (flags & (kSampleLoop | kSamplePingPong)) != 0; }

}  // namespace

int OutputShiftFor(int mixingVoices, bool mix16) {
  struct Band {
    int upTo;
    int shift16;
    int shift8;
  };
  // 16-bit mixing goes down to 9 at 15 voices and up again at 33: the
  // levels the voices reach together, not a formula.
  static constexpr Band bands[] = {{2, 9, 1},   {14, 10, 2}, {16, 9, 2},
                                   {32, 9, 3},  {48, 10, 4}, {64, 11, 4}};
  for (const Band& band : bands) {
    // The first band whose upTo is at least mixingVoices applies. For example, 20 voices give 9
    // for 16-bit mixing and 3 for 8-bit; zero or fewer voices fall in the first band.
    if (mixingVoices <= band.upTo) return mix16 ? band.shift16 : band.shift8;
  }
  // More than 64 voices keep the last band's shifts.
  return mix16 ? 11 : 4;
}

Mixer::Mixer() { Configure(MixerFormat{}); }

void Mixer::Configure(const MixerFormat& format) {
  format_ = format;
  routine_ = SelectMixRoutine(format.mix16, format.interpolation, format.channels == 2);
  // Sized for stereo whatever the channel count.
  accumulator_.assign(static_cast<size_t>(kPieceFrames) * 2, 0);
  decodeBuffer_.assign(static_cast<size_t>(kDecodeFrames) * 2, 0);
  // Existing samples were built for the old mix16 setting, so everything is cleared.
  Reset();
}

void Mixer::Reset() {
  for (Sample& sample : samples_) sample = Sample{};
  // Handle 0 stands for "no sample" and is never given out.
  samples_[0].used = true;
  for (Voice& voice : voices_) voice = Voice{};
  for (Stream& stream : streams_) stream = Stream{};
  samplesLeftInTick_ = 0;
  UpdateVoiceLayout();
}

// Samples -----------------------------------------------------------------

int Mixer::CreateSample(const int16_t* data, uint32_t lengthBytes, uint32_t loopStartBytes,
                        uint32_t loopEndBytes, int flags) {
  // Results: 0 for no data (also for a single byte, below); -1 for a null pointer or a full table;
  // -2 for a sample that is too long or runs out of memory.
  if (lengthBytes == 0) return 0;
  if (data == nullptr) return -1;
  int handle = -1;
  for (int i = 1; i < kSamples; ++i) {
    if (!samples_[i].used) {
      handle = i;
      break;
    }
  }
  if (handle < 0) return -1;
  uint32_t count = lengthBytes / 2;
  if (count == 0) return 0;
  if (count > kMaxSampleFrames) return -2;

  uint32_t loopStart = loopStartBytes / 2;
  // Byte offsets become sample indices, and the loop end is capped at the length.
  uint32_t loopEnd = std::min(loopEndBytes / 2, count);
  // A loop of no length would never move on; a looping sample never plays
  // past its loop end, so nothing after it is kept.
  if (Loops(flags) && loopEnd <= loopStart) flags &= ~(kSampleLoop | kSamplePingPong);
  if (Loops(flags)) {
    count = loopEnd;
    // Ping-pong also carries the loop bit.
    if (flags & kSamplePingPong) flags |= kSampleLoop;
  } else {
    loopStart = loopEnd = 0;
  }

  Sample& sample = samples_[handle];
  try {
    // kGuardSamples extra samples, which UpdateGuard fills.
    std::vector<int16_t> copy(count + kGuardSamples);
    std::memcpy(copy.data(), data, count * sizeof(int16_t));
    sample.data16 = std::move(copy);
    if (!format_.mix16) {
      // The 8-bit copy is filled from data16 by UpdateGuard, after which data16 is dropped.
      sample.data8.resize(count + kGuardSamples);
    }
  } catch (const std::bad_alloc&) {
    // The slot goes back to unused, so the handle is not given out.
    sample = Sample{};
    return -2;
  }
  sample.used = true;
  sample.length = int64_t{count} * kOne;
  sample.loopStart = int64_t{loopStart} * kOne;
  sample.loopEnd = int64_t{loopEnd} * kOne;
  sample.flags = flags & (kSampleLoop | kSamplePingPong);
  UpdateGuard(sample);
  if (!format_.mix16) sample.data16 = {};
  return handle;
}

// The guard samples after the data let the mixer read one sample past a
// boundary (interpolation, a reflected ping-pong position) and find what
// would really come next there.
void Mixer::UpdateGuard(Sample& sample) {
  std::vector<int16_t>& d = sample.data16;
  // For a looping sample, count is the loop end, since nothing past it was kept. loopEnd >
  // loopStart holds here, so length is at least 1 and the modulo is defined.
  const int64_t count = sample.length >> kFraction;
  const int64_t start = sample.loopStart >> kFraction;
  const int64_t length = (sample.loopEnd - sample.loopStart) >> kFraction;
  for (int k = 0; k < kGuardSamples; ++k) {
    int64_t from;
    if (sample.flags & kSamplePingPong) {
      // Ping-pong mirrors the data backwards from the end; for example, guard k=1 repeats sample
      // count-2.
      from = std::max<int64_t>(count - 1 - k, 0);
    } else if (sample.flags & kSampleLoop) {
      // A loop continues from its start; for example, loop 10..14 (length 4) gives guard k=5 the
      // value of sample 11.
      from = start + (k % length);
    } else {
      from = count - 1;
    }
    d[count + k] = d[from];
  }
  if (!format_.mix16) {
    for (size_t i = 0; i < sample.data8.size(); ++i) {
      // Keeps the upper byte; 0x1234 becomes 0x12.
      sample.data8[i] = static_cast<int8_t>(d[i] >> 8);
    }
  }
}

void Mixer::FreeSample(int handle) {
  // Handle 0, out-of-range handles and unused slots are ignored.
  if (handle <= 0 || handle >= kSamples || !samples_[handle].used) return;
  // A voice must never read freed data.
  for (Voice& voice : voices_) {
    // Voices cut off this way queue no end callback.
    if (voice.sample == handle) {
      voice.active = false;
      voice.startRequest = false;
      voice.data = nullptr;
      voice.sample = 0;
    }
  }
  samples_[handle] = Sample{};
}

// Voices ------------------------------------------------------------------

void Mixer::LoadVoice(Voice& voice, int handle, uint32_t offset, int flags) {
  const Sample& sample = samples_[handle];
  voice.sample = handle;
  voice.data = format_.mix16 ? static_cast<const void*>(sample.data16.data())
                             : static_cast<const void*>(sample.data8.data());
  voice.loopStart = sample.loopStart;
  voice.loopEnd = sample.loopEnd;
  voice.loopLength = sample.loopEnd - sample.loopStart;
  voice.end = sample.length;
  voice.sampleFlags = sample.flags;
  voice.backwards = (flags & kStartBackwards) != 0;
  const int64_t at = int64_t{offset} * kOne;
  // Backwards, the offset counts from the end; for example, a 1000-sample sample with offset 100
  // starts at sample 900.
  voice.position = voice.backwards ? std::max<int64_t>(sample.length - at, 0) : at;
  // The voice only becomes active at the next piece or tick.
  voice.startRequest = true;
}

void Mixer::StartVoice(int voice, int sample, uint32_t offset, int flags, EndCallback callback,
                       const uintptr_t arguments[3]) {
  // An invalid call changes nothing, not even the callback.
  if (voice < 0 || voice >= kVoices || sample <= 0 || sample >= kSamples ||
      !samples_[sample].used) {
    return;
  }
  Voice& v = voices_[voice];
  v.callback = callback;
  for (int i = 0; i < 3; ++i) v.arguments[i] = arguments != nullptr ? arguments[i] : 0;
  LoadVoice(v, sample, offset, flags);
}

void Mixer::SetVoicePosition(int voice, uint32_t offset, int flags) {
  if (voice < 0 || voice >= kVoices) return;
  Voice& v = voices_[voice];
  if (v.sample <= 0 || !samples_[v.sample].used) return;
  // Reloads from the start request onwards, so this also restarts a stopped voice.
  LoadVoice(v, v.sample, offset, flags);
}

void Mixer::StopVoice(int voice) {
  if (voice < 0 || voice >= kVoices) return;
  // No callback is queued for a stopped voice.
  voices_[voice].active = false;
  voices_[voice].startRequest = false;
}

void Mixer::StopAllVoices() {
  for (Voice& voice : voices_) {
    voice.active = false;
    voice.startRequest = false;
  }
}

uint32_t Mixer::VoicePosition(int voice) const {
  if (voice < 0 || voice >= kVoices) return 0;
  // Negative positions read as 0; the fraction is dropped.
  return static_cast<uint32_t>(std::max<int64_t>(voices_[voice].position, 0) >> kFraction);
}

bool Mixer::VoiceStopped(int voice) const {
  if (voice < 0 || voice >= kVoices) return true;
  return !voices_[voice].active && !voices_[voice].startRequest;
}

void Mixer::SetVoiceVolume(int voice, int volume) {
  if (voice < 0 || voice >= kVoices) return;
  voices_[voice].volume = std::clamp(volume, 0, 255);
}

void Mixer::SetVoiceRate(int voice, float rate) {
  if (voice < 0 || voice >= kVoices) return;
  // NaN and negative rates stop the voice like a rate of 0.
  voices_[voice].rate = (rate > 0.0f && std::isfinite(rate)) ? rate : 0.0f;
}

void Mixer::SetVoicePan(int voice, int pan) {
  if (voice < 0 || voice >= kVoices) return;
  voices_[voice].pan = std::clamp(pan, -127, 127);
}

void Mixer::SetVoiceCount(int count) {
  // The stream objects' voices must still fit behind the caller's.
  voiceCount_ = std::clamp(count, 1, kVoices - 2 * StreamCount());
  UpdateVoiceLayout();
}

void Mixer::SetTempo(float tempo) {
  // Invalid tempos leave the previous one in place.
  if (tempo > 0.0f && std::isfinite(tempo)) tempo_ = tempo;
}

int Mixer::SamplesPerTick() const {
  // That is rate × 2.5 / tempo; for example, 44100 Hz at tempo 125 gives 882 frames.
  const double frames = format_.rate * 125.0 / (static_cast<double>(tempo_) * 50.0);
  return std::max(1, static_cast<int>(std::min(frames, 1.0e9)));
}

void Mixer::ApplyVoiceSettings(Voice& voice) const {
  // Rounded output step; for example, a 22050 Hz voice on a 44100 Hz output gives 1024.5,
  // truncated to 1024. The clamp keeps the step at least 1, so the run divisions never divide by
  // zero.
  const double step = static_cast<double>(voice.rate) / format_.rate * kOne + 0.5;
  auto magnitude = static_cast<int32_t>(std::clamp(step, 1.0, static_cast<double>(kMaxStep)));
  voice.step = voice.backwards ? -magnitude : magnitude;
  if (format_.channels == 2) {
    // For example, volume 255 with pan -127 gives left 254 and right 0; pan 0 gives 127 on each
    // side.
    voice.leftVolume = (127 - voice.pan) * voice.volume / 255;
    voice.rightVolume = (voice.pan + 127) * voice.volume / 255;
  } else {
    voice.leftVolume = voice.volume;
    voice.rightVolume = 0;
  }
}

void Mixer::StartTick() {
  // Rate, volume and pan changes take effect only here or when a voice starts.
  samplesLeftInTick_ = SamplesPerTick();
  for (int i = 0; i < mixingVoices_; ++i) {
    Voice& voice = voices_[i];
    if (voice.startRequest) {
      voice.active = true;
      voice.startRequest = false;
    }
    // A voice with rate 0 or no data stops at the tick.
    if (voice.rate <= 0.0f || voice.data == nullptr) voice.active = false;
    if (voice.active) ApplyVoiceSettings(voice);
  }
}

// A voice started between ticks begins at the next piece rather than the
// next tick: a console buffer started from the previous one's end callback
// then follows it without a gap.
void Mixer::ApplyStartRequests() {
  for (int i = 0; i < mixingVoices_; ++i) {
    Voice& voice = voices_[i];
    if (!voice.startRequest) continue;
    voice.startRequest = false;
    voice.active = voice.rate > 0.0f && voice.data != nullptr;
    if (voice.active) ApplyVoiceSettings(voice);
  }
}

// Mixing ------------------------------------------------------------------

void Mixer::EndVoice(Voice& voice, std::vector<EndedVoice>& ended) {
  voice.active = false;
  // The arguments are copied, so the caller can run the callback after the voice is reused.
  if (voice.callback != nullptr) {
    ended.push_back({voice.callback, {voice.arguments[0], voice.arguments[1], voice.arguments[2]}});
  }
}

// A voice with a callback that stands at its end already is ended here,
// before anything else is mixed.
int Mixer::FramesUntilCallbackEnd(int limit, std::vector<EndedVoice>& ended) {
  for (int i = 0; i < mixingVoices_; ++i) {
    Voice& voice = voices_[i];
    if (!voice.active || voice.callback == nullptr || Loops(voice.sampleFlags)) continue;
    int64_t remaining;
    if (!voice.backwards) {
      // Frames left, rounded up; for example, end 20480, position 20000 and step 1024 give 1.
      remaining = voice.position >= voice.end
                      ? 0
                      : (voice.end - voice.position + voice.step - 1) / voice.step;
    } else {
      // Frames until the position drops below 0; for example, position 2048 and step -1024 give 3
      // (2048, 1024, 0).
      remaining = voice.position < 0 ? 0 : voice.position / -voice.step + 1;
    }
    if (remaining == 0) {
      EndVoice(voice, ended);
      continue;
    }
    // Cutting the piece here makes it end exactly where this voice does.
    limit = static_cast<int>(std::min<int64_t>(limit, remaining));
  }
  return limit;
}

void Mixer::MixVoice(Voice& voice, int frames, std::vector<EndedVoice>& ended) {
  const bool loops = Loops(voice.sampleFlags);
  const bool pingPong = (voice.sampleFlags & kSamplePingPong) != 0;
  const int channels = format_.channels;
  int64_t position = voice.position;
  int32_t step = voice.step;
  int done = 0;
  while (done < frames) {
    if (voice.backwards) {
      if (!loops) {
        if (position < 0) {
          voice.position = 0;
          EndVoice(voice, ended);
          return;
        }
      } else if (position <= voice.loopStart) {
        if (pingPong) {
          voice.backwards = false;
          step = -step;
          // Reflects across the boundary and turns forward; for example, loop start 20480 and
          // position 19968 give 20992.
          position = 2 * voice.loopStart - position;
        } else {
          // Wraps by whole loop lengths; for example, loop start 1000, length 500 and position 900
          // give 1400.
          position += ((voice.loopStart - position) / voice.loopLength + 1) * voice.loopLength;
        }
        // Checks again, since the new position may still lie past a boundary.
        continue;
      }
    } else {
      if (!loops) {
        if (position >= voice.end) {
          voice.position = position;
          EndVoice(voice, ended);
          return;
        }
      } else if (position >= voice.loopEnd) {
        if (pingPong) {
          voice.backwards = true;
          step = -step;
          position = 2 * voice.loopEnd - position;
        } else {
          // For example, loop end 1500, length 500 and position 1600 give 1100; a position of
          // exactly 1500 gives 1000, the loop start.
          position -= ((position - voice.loopEnd) / voice.loopLength + 1) * voice.loopLength;
        }
        continue;
      }
    }

    // Frames that keep the position on this side of the next boundary.
    int64_t run;
    if (!voice.backwards) {
      const int64_t boundary = loops ? voice.loopEnd : voice.end;
      // Forward frames while below the boundary, rounded up. Backwards, while above the loop
      // start, or while at 0 or above for a one-shot.
      run = (boundary - position + step - 1) / step;
    } else {
      const int64_t back = -step;
      run = loops ? (position - voice.loopStart + back - 1) / back : position / back + 1;
    }
    run = std::min<int64_t>(run, frames - done);
    // A silent voice still moves on.
    if (voice.volume != 0) {
      routine_(MixRun{voice.data, position, step, static_cast<int>(run), voice.leftVolume,
                      voice.rightVolume, accumulator_.data() + static_cast<size_t>(done) * channels});
    }
    position += int64_t{step} * run;
    done += static_cast<int>(run);
  }
  voice.position = position;
  voice.step = step;
  // A one-shot voice that has just played its last sample ends now, so its
  // callback comes at the exact frame where it stopped.
  if (!loops && (voice.backwards ? position < 0 : position >= voice.end)) {
    voice.position = std::max<int64_t>(position, 0);
    EndVoice(voice, ended);
  }
}

void Mixer::WriteOut(uint8_t* out, int frames) {
  const int count = frames * format_.channels;
  const int32_t* values = accumulator_.data();
  if (format_.bits == 16) {
    for (int i = 0; i < count; ++i) {
      const auto sample = static_cast<int16_t>(std::clamp(values[i] >> shift_, -32768, 32767));
      std::memcpy(out + 2 * i, &sample, 2);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      // Eight more bits of shift, then a bias of 128 to unsigned; an accumulator value of 0 gives
      // 128.
      out[i] = static_cast<uint8_t>(std::clamp(values[i] >> (shift_ + 8), -128, 127) + 128);
    }
  }
}

int Mixer::MixPiece(uint8_t* out, int frames, std::vector<EndedVoice>& ended) {
  if (TickDue()) StartTick();
  ApplyStartRequests();
  const size_t endedBefore = ended.size();
  // A piece is no longer than the frames asked for, the rest of the tick, kPieceFrames, or the
  // nearest end of a callback voice.
  const int n = FramesUntilCallbackEnd(std::min({frames, samplesLeftInTick_, kPieceFrames}), ended);
  // When a voice ended before this piece, no frames are mixed, and the next call recomputes the
  // limit without it.
  if (ended.size() != endedBefore || n <= 0) return 0;
  RefillStreams(n);
  // Only the frames of this piece are cleared.
  std::fill_n(accumulator_.begin(), static_cast<size_t>(n) * format_.channels, 0);
  for (int i = 0; i < mixingVoices_; ++i) {
    if (voices_[i].active) MixVoice(voices_[i], n, ended);
  }
  WriteOut(out, n);
  samplesLeftInTick_ -= n;

  FinishStreams();
  return n;
}

void Mixer::MixFrames(uint8_t* out, int frames, std::vector<EndedVoice>& ended) {
  int done = 0;
  while (done < frames) {
    if (TickDue()) StartTick();
    // Each piece writes behind the previous one. `ended` collects callbacks across all pieces for
    // the caller.
    done += MixPiece(out + static_cast<size_t>(done) * BytesPerFrame(), frames - done, ended);
  }
}

}  // namespace Sound
