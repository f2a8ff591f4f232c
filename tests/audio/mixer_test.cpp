// The software mixer on its own: ticks, steps, volumes and pans, loops,
// one-shot ends, the output shift, 8- and 16-bit mixing, interpolation and
// the stream objects.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "audio/engine/mixer.h"

namespace {

using Sound::EndedVoice;
using Sound::Mixer;
using Sound::MixerFormat;

MixerFormat Format(int rate, int bits, int channels, bool mix16 = true, bool interpolation = false) {
  MixerFormat format;
  format.rate = rate;
  format.bits = bits;
  format.channels = channels;
  format.mix16 = mix16;
  format.interpolation = interpolation;
  return format;
}

// Mixes `frames` frames and returns the 16-bit output values.
std::vector<int16_t> Mix16(Mixer& mixer, int frames, std::vector<EndedVoice>* ended = nullptr) {
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * mixer.BytesPerFrame());
  std::vector<EndedVoice> local;
  mixer.MixFrames(bytes.data(), frames, ended != nullptr ? *ended : local);
  std::vector<int16_t> values(bytes.size() / 2);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  return values;
}

int StartOn(Mixer& mixer, const std::vector<int16_t>& data, int voice, float rate,
            uint32_t loopStart = 0, uint32_t loopEnd = 0, int flags = 0,
            Sound::EndCallback callback = nullptr, uintptr_t argument = 0) {
  const int sample = mixer.CreateSample(data.data(), static_cast<uint32_t>(data.size() * 2),
                                        loopStart * 2, loopEnd * 2, flags);
  mixer.SetVoiceRate(voice, rate);
  mixer.SetVoiceVolume(voice, 255);
  const uintptr_t arguments[3] = {argument, 7, 9};
  mixer.StartVoice(voice, sample, 0, 0, callback, arguments);
  return sample;
}

TEST(Mixer, TickLastsRateTimes125OverTempoTimes50Frames) {
  Mixer mixer;
  mixer.Configure(Format(44100, 16, 2));
  EXPECT_EQ(mixer.SamplesPerTick(), 882);  // tempo 125 at 44.1 kHz
  mixer.SetTempo(250.0f);
  EXPECT_EQ(mixer.SamplesPerTick(), 441);
  mixer.SetTempo(0.0f);  // refused: a tick of no length never ends
  EXPECT_EQ(mixer.SamplesPerTick(), 441);

  // A tick falls due exactly after its frames.
  mixer.SetTempo(125.0f);
  Mix16(mixer, 881);
  EXPECT_FALSE(mixer.TickDue());
  Mix16(mixer, 1);
  EXPECT_TRUE(mixer.TickDue());
}

TEST(Mixer, StepFollowsTheRateRatio) {
  struct Case {
    float rate;
    int frames;
    uint32_t samples;
  };
  // At the output rate a voice moves one sample per frame.
  const Case cases[] = {{44100.0f, 1000, 1000}, {22050.0f, 1000, 500}, {88200.0f, 1000, 2000}};
  for (const Case& c : cases) {
    Mixer mixer;
    mixer.Configure(Format(44100, 16, 2));
    StartOn(mixer, std::vector<int16_t>(5000, 100), 0, c.rate);
    Mix16(mixer, c.frames);
    EXPECT_EQ(mixer.VoicePosition(0), c.samples) << "rate " << c.rate;
  }
}

TEST(Mixer, PanSplitsTheVolumeBetweenTheSides) {
  struct Case {
    int volume;
    int pan;
    int left;  // effective volumes
    int right;
  };
  const Case cases[] = {
      {255, -127, 254, 0}, {255, 127, 0, 254}, {255, 0, 127, 127}, {128, -127, 127, 0},
      {0, -127, 0, 0},
  };
  const int16_t level = 0x1000;
  for (const Case& c : cases) {
    Mixer mixer;
    mixer.Configure(Format(44100, 16, 2));
    StartOn(mixer, std::vector<int16_t>(64, level), 0, 44100.0f);
    mixer.SetVoiceVolume(0, c.volume);
    mixer.SetVoicePan(0, c.pan);
    const std::vector<int16_t> out = Mix16(mixer, 8);
    EXPECT_EQ(out[0], (level * c.left) >> mixer.OutputShift()) << c.volume << "/" << c.pan;
    EXPECT_EQ(out[1], (level * c.right) >> mixer.OutputShift()) << c.volume << "/" << c.pan;
  }

  // Mono output takes the volume as it is, whatever the pan.
  Mixer mono;
  mono.Configure(Format(44100, 16, 1));
  StartOn(mono, std::vector<int16_t>(64, level), 0, 44100.0f);
  mono.SetVoicePan(0, -127);
  EXPECT_EQ(Mix16(mono, 4)[0], (level * 255) >> mono.OutputShift());
}

int calls = 0;
uintptr_t seen[3];
void CountEnd(uintptr_t a, uintptr_t b, uintptr_t c) {
  ++calls;
  seen[0] = a;
  seen[1] = b;
  seen[2] = c;
}

TEST(Mixer, OneShotVoiceCallsBackOnceAtItsEndAndStaysStopped) {
  Mixer mixer;
  mixer.Configure(Format(44100, 16, 2));
  calls = 0;
  StartOn(mixer, std::vector<int16_t>(100, 2000), 3, 44100.0f, 0, 0, 0, CountEnd, 42);
  std::vector<EndedVoice> ended;
  // The piece stops where the voice ends, so whatever its callback starts
  // can follow on the next frame.
  std::vector<uint8_t> out(4 * 1000);
  EXPECT_EQ(mixer.MixPiece(out.data(), 1000, ended), 100);
  ASSERT_EQ(ended.size(), 1u);
  ended[0].callback(ended[0].arguments[0], ended[0].arguments[1], ended[0].arguments[2]);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen[0], 42u);
  EXPECT_EQ(seen[1], 7u);
  EXPECT_EQ(seen[2], 9u);
  EXPECT_TRUE(mixer.VoiceStopped(3));
  ended.clear();
  Mix16(mixer, 3000, &ended);
  EXPECT_TRUE(ended.empty());
  EXPECT_TRUE(mixer.VoiceStopped(3));
}

TEST(Mixer, BackwardsStartPlaysFromTheEndDown) {
  Mixer mixer;
  mixer.Configure(Format(44100, 16, 1));
  std::vector<int16_t> ramp(200);
  std::iota(ramp.begin(), ramp.end(), 0);
  for (int16_t& value : ramp) value = static_cast<int16_t>(value * 64);
  const int sample = mixer.CreateSample(ramp.data(), 400, 0, 0, 0);
  mixer.SetVoiceRate(0, 44100.0f);
  mixer.SetVoiceVolume(0, 255);
  const uintptr_t arguments[3] = {0, 0, 0};
  mixer.StartVoice(0, sample, 50, Sound::kStartBackwards, CountEnd, arguments);
  calls = 0;
  std::vector<EndedVoice> ended;
  const std::vector<int16_t> out = Mix16(mixer, 400, &ended);
  for (int i = 1; i < 140; ++i) EXPECT_LT(out[i], out[i - 1]) << i;
  EXPECT_EQ(ended.size(), 1u);
}

// A sample whose loop [20, 60) rises from 1000 in steps of 200 and whose
// samples outside the loop are far below zero: once a looping voice has
// reached its loop, a negative output means it read outside it.
std::vector<int16_t> LoopProbe() {
  std::vector<int16_t> data(100, -20000);
  for (int i = 20; i < 60; ++i) data[static_cast<size_t>(i)] = static_cast<int16_t>(1000 + 200 * (i - 20));
  return data;
}

// Direction changes of the output once it is inside the loop; fails the
// test when it leaves.
int TurnsInsideTheLoop(const std::vector<int16_t>& out) {
  size_t first = 0;
  while (first < out.size() && out[first] <= 0) ++first;
  int turns = 0;
  int direction = 0;
  for (size_t i = first; i < out.size(); ++i) {
    EXPECT_GT(out[i], 0) << "frame " << i << " read outside the loop";
    if (i == first || out[i] == out[i - 1]) continue;
    const int step = out[i] > out[i - 1] ? 1 : -1;
    if (direction != 0 && step != direction) ++turns;
    direction = step;
  }
  return turns;
}

TEST(Mixer, PingPongLoopTurnsAtBothEndsWithoutLeavingTheLoop) {
  for (bool interpolation : {false, true}) {
    Mixer mixer;
    mixer.Configure(Format(44100, 16, 1, true, interpolation));
    StartOn(mixer, LoopProbe(), 0, 44100.0f * 0.7f, 20, 60, Sound::kSamplePingPong);
    // 600 frames at 0.7 samples each go back and forth over 40 samples
    // about five times.
    EXPECT_GE(TurnsInsideTheLoop(Mix16(mixer, 600)), 8) << interpolation;
    EXPECT_FALSE(mixer.VoiceStopped(0));
  }
}

TEST(Mixer, PlainLoopJumpsBackToItsStart) {
  for (bool interpolation : {false, true}) {
    Mixer mixer;
    mixer.Configure(Format(44100, 16, 1, true, interpolation));
    StartOn(mixer, LoopProbe(), 0, 44100.0f * 3.0f, 20, 60, Sound::kSampleLoop);
    // Rising all the way, down only at each jump back: 600 samples through
    // a 40-sample loop.
    const int turns = TurnsInsideTheLoop(Mix16(mixer, 200));
    EXPECT_GE(turns, 2 * 14) << interpolation;
  }
}

TEST(Mixer, OutputShiftFollowsTheMixingVoiceCount) {
  struct Case {
    int voices;  // the caller's; 8 more are mixed
    int channels;
    bool mix16;
    int mixing;
    int shift;
  };
  // The 16-bit column goes down from 10 to 9 at 15 mixing voices and up
  // again at 33; stereo takes one off.
  const Case cases[] = {
      {1, 2, true, 9, 9},    {6, 2, true, 14, 9},  {7, 2, true, 15, 8},   {24, 2, true, 32, 8},
      {25, 2, true, 33, 9},  {40, 2, true, 48, 9}, {41, 2, true, 49, 10}, {64, 2, true, 64, 10},
      {1, 1, true, 9, 10},   {7, 1, true, 15, 9},  {1, 1, false, 9, 2},   {9, 1, false, 17, 3},
      {25, 1, false, 33, 4}, {64, 2, false, 64, 3},
  };
  for (const Case& c : cases) {
    Mixer mixer;
    mixer.Configure(Format(44100, 16, c.channels, c.mix16));
    mixer.SetVoiceCount(c.voices);
    EXPECT_EQ(mixer.MixingVoiceCount(), c.mixing) << c.voices;
    EXPECT_EQ(mixer.OutputShift(), c.shift) << c.voices << " voices, " << c.channels << " channels";
  }
}

TEST(Mixer, EightBitMixingKeepsTheLevelOfSixteenBitMixing) {
  // Samples whose lower byte is 0 lose nothing in 8-bit mixing.
  std::vector<int16_t> data(256);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>((static_cast<int>(i) - 128) * 256);
  for (int channels : {1, 2}) {
    Mixer sixteen;
    Mixer eight;
    sixteen.Configure(Format(44100, 16, channels, true));
    eight.Configure(Format(44100, 16, channels, false));
    StartOn(sixteen, data, 0, 44100.0f);
    StartOn(eight, data, 0, 44100.0f);
    sixteen.SetVoicePan(0, -60);
    eight.SetVoicePan(0, -60);
    EXPECT_EQ(Mix16(sixteen, 256), Mix16(eight, 256)) << channels << " channels";
  }
}

TEST(Mixer, EightBitOutputIsTheUpperByteAroundMidpoint) {
  std::vector<int16_t> data(64, 0x2000);
  Mixer sixteen;
  Mixer eight;
  sixteen.Configure(Format(44100, 16, 1));
  eight.Configure(Format(44100, 8, 1));
  StartOn(sixteen, data, 0, 44100.0f);
  StartOn(eight, data, 0, 44100.0f);
  const int16_t wide = Mix16(sixteen, 1)[0];
  std::vector<uint8_t> narrow(1);
  std::vector<EndedVoice> ended;
  eight.MixFrames(narrow.data(), 1, ended);
  EXPECT_EQ(narrow[0], (wide >> 8) + 128);
  // Silence is the midpoint.
  std::vector<uint8_t> silence(16);
  Mixer quiet;
  quiet.Configure(Format(44100, 8, 2));
  quiet.MixFrames(silence.data(), 8, ended);
  for (uint8_t value : silence) EXPECT_EQ(value, 128);
}

TEST(Mixer, InterpolationFillsBetweenSamples) {
  std::vector<int16_t> ramp(64);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 1024);
  Mixer plain;
  Mixer smooth;
  plain.Configure(Format(44100, 16, 1, true, false));
  smooth.Configure(Format(44100, 16, 1, true, true));
  StartOn(plain, ramp, 0, 22050.0f);
  StartOn(smooth, ramp, 0, 22050.0f);
  const std::vector<int16_t> steps = Mix16(plain, 40);
  const std::vector<int16_t> slope = Mix16(smooth, 40);
  for (int i = 0; i < 38; i += 2) {
    EXPECT_EQ(steps[i], steps[i + 1]) << i;                        // each sample twice
    EXPECT_LT(slope[i], slope[i + 1]) << i;                        // always rising
    EXPECT_NEAR(slope[i + 1], (slope[i] + slope[i + 2]) / 2, 1) << i;  // halfway
  }
}

TEST(Mixer, SampleTableKeepsEntryZeroAndRefusesWhenFull) {
  Mixer mixer;
  const std::vector<int16_t> data(16, 1);
  EXPECT_EQ(mixer.CreateSample(data.data(), 32, 0, 0, 0), 1);
  EXPECT_EQ(mixer.CreateSample(data.data(), 0, 0, 0, 0), 0);
  EXPECT_EQ(mixer.CreateSample(nullptr, 32, 0, 0, 0), -1);
  for (int i = 2; i < Mixer::kSamples; ++i) EXPECT_EQ(mixer.CreateSample(data.data(), 32, 0, 0, 0), i);
  EXPECT_EQ(mixer.CreateSample(data.data(), 32, 0, 0, 0), -1);
  mixer.FreeSample(77);
  EXPECT_EQ(mixer.CreateSample(data.data(), 32, 0, 0, 0), 77);
}

TEST(Mixer, FreeingASampleStopsItsVoice) {
  Mixer mixer;
  mixer.Configure(Format(44100, 16, 2));
  const int sample = StartOn(mixer, std::vector<int16_t>(1000, 3000), 0, 44100.0f);
  Mix16(mixer, 10);
  mixer.FreeSample(sample);
  EXPECT_TRUE(mixer.VoiceStopped(0));
  for (int16_t value : Mix16(mixer, 10)) EXPECT_EQ(value, 0);
}

// A source of `frames` stereo frames: left counts up, right counts down.
class CountingSource : public Sound::StreamSource {
 public:
  explicit CountingSource(int frames, int rate) : frames_(frames), rate_(rate) {}
  int Channels() const override { return 2; }
  int Rate() const override { return rate_; }
  int Read(int16_t* out, int frames) override {
    int given = 0;
    while (given < frames && next_ < frames_) {
      out[2 * given] = Value(next_);
      out[2 * given + 1] = static_cast<int16_t>(-Value(next_));
      ++given;
      ++next_;
    }
    return given;
  }
  bool Rewind() override {
    next_ = 0;
    return true;
  }
  static int16_t Value(int frame) { return static_cast<int16_t>(1024 + (frame % 20000)); }

 private:
  int frames_;
  int rate_;
  int next_ = 0;
};

TEST(Mixer, StreamPlaysItsSourceThroughRingWrapsAndFinishes) {
  Mixer mixer;
  mixer.Configure(Format(44100, 16, 2));
  // Longer than three rings, so the voices go round several times.
  const int length = Mixer::kRingFrames * 3 + 1234;
  CountingSource source(length, 44100);
  const int stream = mixer.CreateStream(&source);
  ASSERT_GE(stream, 0);
  mixer.StartStream(stream);
  const std::vector<int16_t> out = Mix16(mixer, length + 500);
  // Left and right come from the source's two channels, hard left and
  // hard right, in order and without a frame lost or repeated.
  const int shift = mixer.OutputShift();
  for (int i = 0; i < length; ++i) {
    ASSERT_EQ(out[2 * i], (CountingSource::Value(i) * 254) >> shift) << "frame " << i;
    ASSERT_EQ(out[2 * i + 1], (-CountingSource::Value(i) * 254) >> shift) << "frame " << i;
  }
  for (int i = length; i < length + 500; ++i) EXPECT_EQ(out[2 * i], 0);
  EXPECT_TRUE(mixer.StreamFinished(stream));
}

TEST(Mixer, StreamVoicesMoveBehindTheCallersVoicesAndKeepPlaying) {
  Mixer mixer;
  mixer.Configure(Format(44100, 16, 2));
  CountingSource source(50000, 44100);
  const int stream = mixer.CreateStream(&source);
  mixer.StartStream(stream);
  EXPECT_EQ(mixer.MixingVoiceCount(), 1 + 1 + 8);  // one caller voice, one stream
  std::vector<int16_t> out = Mix16(mixer, 1000);
  mixer.SetVoiceCount(12);
  EXPECT_EQ(mixer.MixingVoiceCount(), 12 + 1 + 8);
  const std::vector<int16_t> more = Mix16(mixer, 1000);
  out.insert(out.end(), more.begin(), more.end());
  const int shift = mixer.OutputShift();
  for (int i = 1000; i < 2000; ++i) {
    ASSERT_EQ(out[2 * i], (CountingSource::Value(i) * 254) >> shift) << "frame " << i;
  }
  // Stopped, it stands still; started again, it goes on where it stood.
  mixer.StopStream(stream);
  for (int16_t value : Mix16(mixer, 100)) EXPECT_EQ(value, 0);
  mixer.StartStream(stream);
  EXPECT_EQ(Mix16(mixer, 1)[0], (CountingSource::Value(2000) * 254) >> shift);
  mixer.FreeStream(stream);
  EXPECT_EQ(mixer.MixingVoiceCount(), 12 + 8);
}

TEST(Mixer, StreamFasterThanTheOutputIsResampled) {
  Mixer mixer;
  mixer.Configure(Format(22050, 16, 2));
  CountingSource source(40000, 44100);
  const int stream = mixer.CreateStream(&source);
  mixer.StartStream(stream);
  const std::vector<int16_t> out = Mix16(mixer, 19000);
  const int shift = mixer.OutputShift();
  // Every second source frame.
  for (int i = 0; i < 19000; i += 97) {
    ASSERT_EQ(out[2 * i], (CountingSource::Value(2 * i) * 254) >> shift) << "frame " << i;
  }
  // Too fast for the ring: refused.
  CountingSource tooFast(100, 22050 * 17);
  EXPECT_EQ(mixer.CreateStream(&tooFast), -1);
}

}  // namespace
