// The mixer's stream objects: decoded sound (music players) played through
// voices of their own. Each channel is a looping ring sample that the mixer
// keeps filled ahead of its voice, so a stream is mixed, resampled and
// panned like any other voice.
#include <algorithm>
#include <cstdlib>

#include "audio/engine/mixer.h"

namespace Sound {

namespace {
// Voice positions are fixed point with 11 fraction bits, the 1/2048 samples of the mixer's sample
// fields, so a position of 4096 is frame 2.
constexpr int kFraction = 11;
}

int Mixer::StreamCount() const {
  return static_cast<int>(
      std::count_if(streams_.begin(), streams_.end(), [](const Stream& s) { return s.used; }));
}

// Only meaningful once UpdateVoiceLayout has placed the stream, since voiceBase is -1 before that.
int Mixer::StreamVoice(const Stream& stream, int channel) const {
  return stream.voiceBase + channel;
}

// The stream objects' voices sit right behind the caller's voices; moving
// them keeps their state.
void Mixer::UpdateVoiceLayout() {
  // Placed streams' voices are saved and their old slots cleared before any is written back,
  // because the new bases can overlap the old ones or fall inside a changed caller voice range.
  Voice saved[kMaxStreams][2];
  for (int s = 0; s < kMaxStreams; ++s) {
    Stream& stream = streams_[s];
    if (!stream.used || stream.voiceBase < 0) continue;
    for (int c = 0; c < stream.channels; ++c) {
      saved[s][c] = voices_[stream.voiceBase + c];
      voices_[stream.voiceBase + c] = Voice{};
    }
  }
  // Each used stream takes two voices, even a mono one, in slot order: with 10 caller voices and
  // streams in slots 0 and 3, the bases become 10 and 12.
  int rank = 0;
  for (int s = 0; s < kMaxStreams; ++s) {
    Stream& stream = streams_[s];
    if (!stream.used) continue;
    const bool placed = stream.voiceBase >= 0;
    stream.voiceBase = voiceCount_ + 2 * rank++;
    for (int c = 0; c < stream.channels; ++c) {
      voices_[stream.voiceBase + c] = placed ? saved[s][c] : Voice{};
    }
  }
  // With 10 caller voices and two streams this gives 20; the output shift follows, one less for
  // stereo, never below 0.
  mixingVoices_ = std::min(kVoices, voiceCount_ + rank + 8);
  shift_ = std::max(0, OutputShiftFor(mixingVoices_, format_.mix16) - (format_.channels == 2 ? 1 : 0));
}

int Mixer::CreateStream(StreamSource* source) {
  if (source == nullptr) return -1;
  const int channels = source->Channels();
  const int rate = source->Rate();
  // The ring holds what a piece can take at up to 16 times the output rate.
  if (channels < 1 || channels > 2 || rate <= 0 || rate > 16 * format_.rate) return -1;
  const int count = StreamCount();
  // Each stream needs two voices behind the caller's, all within the 64. Fewer than kMaxStreams
  // used slots also guarantees the slot search below finds a free one.
  if (count >= kMaxStreams || voiceCount_ + 2 * (count + 1) > kVoices) return -1;
  int slot = 0;
  while (streams_[slot].used) ++slot;

  // Each ring is a silent 16-bit sample of kRingFrames frames, its loop spanning all of it, so its
  // voice wraps round forever. Lengths are passed in bytes, two per frame.
  const std::vector<int16_t> silence(kRingFrames, 0);
  int rings[2] = {0, 0};
  for (int c = 0; c < channels; ++c) {
    rings[c] = CreateSample(silence.data(), kRingFrames * 2, 0, kRingFrames * 2, kSampleLoop);
    // A handle of 0 or below is a failure; when the second ring fails the first is freed again. A
    // mono stream never reaches c == 1.
    if (rings[c] <= 0) {
      if (c == 1) FreeSample(rings[0]);
      return -1;
    }
  }
  Stream& stream = streams_[slot];
  stream = Stream{};
  stream.used = true;
  stream.source = source;
  stream.channels = channels;
  stream.rate = rate;
  stream.samples[0] = rings[0];
  stream.samples[1] = rings[1];
  UpdateVoiceLayout();
  return slot;
}

// The voices are stopped before their rings are freed, and the layout is redone, so later streams
// move down by two voices.
void Mixer::FreeStream(int index) {
  if (index < 0 || index >= kMaxStreams || !streams_[index].used) return;
  Stream& stream = streams_[index];
  for (int c = 0; c < stream.channels; ++c) {
    StopVoice(StreamVoice(stream, c));
    FreeSample(stream.samples[c]);
  }
  stream = Stream{};
  UpdateVoiceLayout();
}

// A fresh start loads each voice at offset 0 with no end callback, at the source's rate, stereo
// panned hard left and right, mono centred. A resume keeps the position and only requests the
// start again with the current volume.
void Mixer::StartStreamVoices(Stream& stream, bool fromStart) {
  for (int c = 0; c < stream.channels; ++c) {
    Voice& voice = voices_[StreamVoice(stream, c)];
    if (fromStart) {
      voice.callback = nullptr;
      LoadVoice(voice, stream.samples[c], 0, 0);
      voice.rate = static_cast<float>(stream.rate);
      voice.pan = stream.channels == 2 ? (c == 0 ? -127 : 127) : 0;
    }
    voice.volume = stream.volume;
    voice.startRequest = true;
  }
}

void Mixer::StartStream(int index) {
  if (index < 0 || index >= kMaxStreams || !streams_[index].used) return;
  Stream& stream = streams_[index];
  // A finished stream stays finished until it is freed.
  if (stream.finished) return;
  // primed is false only for a stream that has never started. The counters are reset and half a
  // ring is decoded before its voices play.
  const bool fromStart = !stream.primed;
  if (fromStart) {
    stream.decoded = 0;
    stream.wraps = 0;
    stream.lastPosition = 0;
    FillStream(stream, kRingFrames / 2);
    stream.primed = true;
  }
  StartStreamVoices(stream, fromStart);
  stream.playing = true;
}

void Mixer::StopStream(int index) {
  if (index < 0 || index >= kMaxStreams || !streams_[index].used) return;
  Stream& stream = streams_[index];
  // primed stays set, so a later StartStream resumes without refilling or reloading the voices.
  stream.playing = false;
  for (int c = 0; c < stream.channels; ++c) StopVoice(StreamVoice(stream, c));
}

void Mixer::SetStreamVolume(int index, int volume) {
  if (index < 0 || index >= kMaxStreams || !streams_[index].used) return;
  Stream& stream = streams_[index];
  // The volume is stored too, so that a resume applies it again.
  stream.volume = std::clamp(volume, 0, 255);
  for (int c = 0; c < stream.channels; ++c) voices_[StreamVoice(stream, c)].volume = stream.volume;
}

bool Mixer::StreamFinished(int index) const {
  return index >= 0 && index < kMaxStreams && streams_[index].used && streams_[index].finished;
}

// Frames of the source the first voice has played so far. Between two
// calls a voice goes round its ring at most once (a piece moves it by far
// less than a ring).
uint64_t Mixer::StreamPlayed(Stream& stream) {
  // This call also moves lastPosition, so RefillStreams and FinishStreams share one wrap count. A
  // drop from frame 32700 to frame 40 counts one wrap, giving wraps * 32768 + 40.
  const int64_t position = voices_[StreamVoice(stream, 0)].position;
  if (position < stream.lastPosition) ++stream.wraps;
  stream.lastPosition = position;
  return stream.wraps * kRingFrames + static_cast<uint64_t>(position >> kFraction);
}

void Mixer::FillStream(Stream& stream, uint64_t upTo) {
  const int channels = stream.channels;
  while (stream.decoded < upTo) {
    // The buffer holds interleaved samples, so half its size in frames fits even in stereo.
    const int chunk = static_cast<int>(std::min<uint64_t>(upTo - stream.decoded, decodeBuffer_.size() / 2));
    int got = 0;
    if (!stream.sourceEnded) {
      // got is clamped to the chunk. After a short read, endFrame marks the last real frame, and
      // every later chunk is silence, so the ring plays zeros past the end until FinishStreams
      // stops it.
      got = std::clamp(stream.source->Read(decodeBuffer_.data(), chunk), 0, chunk);
      if (got < chunk) {
        stream.sourceEnded = true;
        stream.endFrame = stream.decoded + static_cast<uint64_t>(got);
      }
    }
    std::fill(decodeBuffer_.begin() + got * channels, decodeBuffer_.begin() + chunk * channels, 0);
    for (int c = 0; c < channels; ++c) {
      Sample& ring = samples_[stream.samples[c]];
      for (int i = 0; i < chunk; ++i) {
        const size_t at = (stream.decoded + static_cast<uint64_t>(i)) % kRingFrames;
        const int16_t value = decodeBuffer_[static_cast<size_t>(i) * channels + c];
        // Without mix16 only the upper byte is kept: 0x1234 is stored as 0x12.
        if (format_.mix16) {
          ring.data16[at] = value;
        } else {
          ring.data8[at] = static_cast<int8_t>(value >> 8);
        }
      }
    }
    stream.decoded += static_cast<uint64_t>(chunk);
  }
  // The guard samples repeat the start of the ring for the voice's loop.
  for (int c = 0; c < channels; ++c) {
    Sample& ring = samples_[stream.samples[c]];
    for (int k = 0; k < kGuardSamples; ++k) {
      if (format_.mix16) {
        ring.data16[kRingFrames + k] = ring.data16[k];
      } else {
        ring.data8[kRingFrames + k] = ring.data8[k];
      }
    }
  }
}

void Mixer::RefillStreams(int frames) {
  for (Stream& stream : streams_) {
    if (!stream.used || !stream.playing || !stream.primed) continue;
    const uint64_t played = StreamPlayed(stream);
    const Voice& voice = voices_[StreamVoice(stream, 0)];
    // Frames the next piece may consume: with a step of 2048 (source rate equal to the output
    // rate) and 1024 frames, need is played + 1026. The target is kept at least half a ring ahead
    // and at most a ring less two, so unplayed frames are never overwritten.
    const uint64_t need =
        played + ((static_cast<uint64_t>(frames) * static_cast<uint64_t>(std::abs(voice.step))) >> kFraction) + 2;
    uint64_t target = std::max(need, played + kRingFrames / 2);
    target = std::min(target, played + kRingFrames - 2);
    if (stream.decoded < target) FillStream(stream, target);
  }
}

void Mixer::FinishStreams() {
  for (Stream& stream : streams_) {
    if (!stream.used || !stream.playing || !stream.sourceEnded) continue;
    // Only after the voices have passed the last real frame does the stream count as finished and
    // its voices stop.
    if (StreamPlayed(stream) >= stream.endFrame) {
      stream.playing = false;
      stream.finished = true;
      for (int c = 0; c < stream.channels; ++c) StopVoice(StreamVoice(stream, c));
    }
  }
}

}  // namespace Sound
