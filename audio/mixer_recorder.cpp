#include "audio/mixer_recorder.h"

#include <algorithm>
#include <vector>

#include "audio/engine/wave_out_driver.h"

namespace {

constexpr int kVoices = 4;
constexpr int kFrameBytes = 4;  // 16-bit stereo
constexpr uint32_t kChunkFrames = 512;

}  // namespace

MixerRecorder::MixerRecorder(std::function<void()> bufferPlayed)
    : bufferPlayed_(std::move(bufferPlayed)), console_([this] { ended_.store(true); }) {}

MixerRecorder::~MixerRecorder() {
  console_.Detach();
  if (driver_) driver_->Shutdown();
}

bool MixerRecorder::RecordTo(const std::string& path) { return wav_.Create(path); }

bool MixerRecorder::FinishRecording(bool keep) {
  if (!wav_.IsOpen()) return true;
  if (!keep) {
    wav_.Discard();
    return true;
  }
  // The mixer's rate once it played; before that, the rate it would have
  // played at.
  const int rate = outputRate_ != 0 ? outputRate_ : rate_ > 0 ? rate_ : 44100;
  return wav_.Finish(rate);
}

void MixerRecorder::SetConsoleAudioRate(int hz) {
  rate_ = hz;
  console_.SetConsoleAudioRate(hz);
}

void MixerRecorder::SetConsoleSampleBits(int bits) {
  bits_ = bits;
  console_.SetConsoleSampleBits(bits);
}

bool MixerRecorder::OpenMixer() {
  if (driver_) return true;
  if (rate_ == 0) return false;
  auto driver = std::make_unique<Sound::WaveOutDriver>();
  driver->SetMix16Bit(true);
  driver->SetInterpolation(true);
  driver->SetMixViaThread(false);
  if (!driver->Open(0, 16, rate_, 2)) return false;
  // The test's way of driving it: no pass of its own, the device paused;
  // only RenderBuffer mixes and takes sound.
  driver->PauseOutput();
  driver->SetVoiceCount(kVoices);
  voices_.Reset(kVoices);
  console_.Attach(driver.get(), &voices_);
  outputRate_ = driver->Rate();
  driver_ = std::move(driver);
  return true;
}

void MixerRecorder::PlayConsoleBuffer(const uint8_t* samples, uint32_t length) {
  if (wav_.IsOpen() && OpenMixer()) {
    ended_.store(false);
    console_.PlayConsoleBuffer(samples, length);
    RenderBuffer(length);
  }
  if (bufferPlayed_) bufferPlayed_();
}

void MixerRecorder::RenderBuffer(uint32_t length) {
  WaveDevice& device = driver_->Device();
  std::vector<uint8_t> chunk(kChunkFrames * kFrameBytes);
  // A guard against a voice that never ends: the buffer's own length at
  // the slowest rate the console has, and a loop buffer more.
  const uint64_t sampleBytes = bits_ == 8 ? 2 : 4;
  const uint64_t limit = (length / sampleBytes + 1) * static_cast<uint64_t>(outputRate_) /
                             std::max(rate_, 1) * kFrameBytes +
                         device.LoopBytes();
  uint64_t taken = 0;
  int idle = 0;
  for (;;) {
    // Mix as far as the loop buffer has room; a pass stops where the
    // buffer's voice ends, and the end callback marks it: nothing after
    // that end belongs to this buffer.
    while (!ended_.load()) {
      const uint64_t before = device.PublishedBytes();
      driver_->MixAhead();
      if (device.PublishedBytes() == before ||
          device.PublishedBytes() >= device.PlayedBytes() + device.LoopBytes()) {
        break;
      }
    }
    const uint64_t ready = device.PublishedBytes() - device.PlayedBytes();
    if (ready == 0) {
      // Nothing more to mix: the buffer has ended (or, should its voice
      // never end, nothing is left to wait for).
      if (ended_.load() || ++idle > 2) return;
      continue;
    }
    idle = 0;
    const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(ready, chunk.size()));
    device.Pull(chunk.data(), static_cast<int>(bytes));
    wav_.Append(chunk.data(), bytes / kFrameBytes);
    taken += bytes;
    if (taken >= limit) return;
  }
}
