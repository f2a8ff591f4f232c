// Speed of the software mixer: voice-samples mixed per second, and the
// share of one core that 16 voices at 44.1 kHz cost in real time (target:
// under 2 %). 16-bit stereo output at 44.1 kHz, 16-bit mixing; voices
// looping over noise at assorted rates and pans, as the driver's own speed
// test plays them.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "audio/engine/mixer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate / 10;  // 0.1 s per iteration

void BM_Mixer(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  Sound::MixerFormat format;
  format.rate = kRate;
  format.bits = 16;
  format.channels = 2;
  format.mix16 = true;
  format.interpolation = state.range(1) != 0;
  Sound::Mixer mixer;
  mixer.Configure(format);
  mixer.SetVoiceCount(voices);

  std::minstd_rand random(7);
  std::vector<int16_t> noise(4096);
  for (int16_t& value : noise) value = static_cast<int16_t>(random() % 32768 - 16384);
  const int sample = mixer.CreateSample(noise.data(), static_cast<uint32_t>(noise.size() * 2), 0,
                                        static_cast<uint32_t>(noise.size() * 2), Sound::kSampleLoop);
  for (int voice = 0; voice < voices; ++voice) {
    mixer.SetVoiceRate(voice, static_cast<float>(8000 + random() % 40000));
    mixer.SetVoiceVolume(voice, 255);
    mixer.SetVoicePan(voice, static_cast<int>(random() % 255) - 127);
    mixer.StartVoice(voice, sample, 0, 0, nullptr, nullptr);
  }

  std::vector<uint8_t> out(static_cast<size_t>(kFrames) * mixer.BytesPerFrame());
  std::vector<Sound::EndedVoice> ended;
  for (auto _ : state) {
    mixer.MixFrames(out.data(), kFrames, ended);
    benchmark::DoNotOptimize(out.data());
  }
  const double voiceSamples = static_cast<double>(voices) * kFrames;
  state.counters["voice_samples/s"] =
      benchmark::Counter(voiceSamples, benchmark::Counter::kIsIterationInvariantRate);
  // Real time for 16 voices, in hundredths, per iteration; inverted it is
  // the percentage of one core they take.
  const double realTime16 = (static_cast<double>(kFrames) / kRate) * (voices / 16.0) / 100.0;
  state.counters["core_%_16v_44k"] = benchmark::Counter(
      realTime16, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mixer)
    ->ArgNames({"voices", "interpolation"})
    ->ArgsProduct({{1, 16, 64}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
