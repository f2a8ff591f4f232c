/*
 * Plays the console's buffers through a sound driver and completes each one exactly once. The
 * generation stored in pending_ is the token: the driver's end callback (VoiceEnded) and every
 * path that gives a buffer up race to take it, and only the winner calls the completion. The
 * driver, the voice pool and the current buffer's handles change only under mutex_. The completion
 * is always called after the lock is released, so a completion that leads straight to the next
 * PlayConsoleBuffer cannot deadlock.
 */
#include "audio/console_output.h"

#include "audio/engine/sound_driver.h"
#include "audio/engine/voice_pool.h"

ConsoleAudioOutput::ConsoleAudioOutput(std::function<void()> bufferCompleted)
    : bufferCompleted_(std::move(bufferCompleted)) {}

ConsoleAudioOutput::~ConsoleAudioOutput() { Detach(); }

void ConsoleAudioOutput::Attach(Sound::SoundDriver* driver, Sound::VoicePool* voices) {
  bool complete = false;
  {
    std::lock_guard lock(mutex_);
    // The current voices and samples belong to the old driver, so they are released before the
    // pointers are switched.
    ReleaseBuffer();
    complete = TakePending();
    driver_ = driver;
    voices_ = voices;
    // A newly attached output starts out as working again.
    failed_.store(false);
  }
  // Called outside the lock, as everywhere in this class.
  if (complete) bufferCompleted_();
}

void ConsoleAudioOutput::Detach() {
  bool complete = false;
  {
    std::lock_guard lock(mutex_);
    ReleaseBuffer();
    complete = TakePending();
    driver_ = nullptr;
    voices_ = nullptr;
  }
  if (complete) bufferCompleted_();
}

void ConsoleAudioOutput::SetConsoleAudioOn(bool on) {
  bool complete = false;
  {
    std::lock_guard lock(mutex_);
    on_ = on;
    if (!on) {
      ReleaseBuffer();
      complete = TakePending();
    }
  }
  if (complete) bufferCompleted_();
}

void ConsoleAudioOutput::Stop() {
  std::lock_guard lock(mutex_);
  ReleaseBuffer();
  // The due completion is dropped rather than called; an end callback that arrives later finds 0
  // and does nothing.
  pending_.store(0);
}

void ConsoleAudioOutput::DeviceLost() {
  // Set before the lock is taken, so any StartBuffer that runs after this refuses the buffer.
  failed_.store(true);
  bool complete = false;
  {
    std::lock_guard lock(mutex_);
    ReleaseBuffer();
    complete = TakePending();
  }
  if (complete) bufferCompleted_();
}

void ConsoleAudioOutput::SetFailed(bool failed) { failed_.store(failed); }

void ConsoleAudioOutput::SetConsoleAudioRate(int hz) { rate_.store(hz); }

void ConsoleAudioOutput::SetConsoleSampleBits(int bits) { bits_.store(bits); }

void ConsoleAudioOutput::ReleaseBuffer() {
  // Stops each voice before its sample is freed and returns the voice to the pool. Resetting the
  // handles to -1 and 0 makes a second call do nothing.
  for (int c = 0; c < 2; ++c) {
    if (driver_ != nullptr) {
      if (voice_[c] >= 0) driver_->StopVoice(voice_[c]);
      if (sample_[c] > 0) driver_->FreeSample(sample_[c]);
    }
    if (voices_ != nullptr && voice_[c] >= 0) voices_->Free(voice_[c]);
    voice_[c] = -1;
    sample_[c] = 0;
  }
}

void ConsoleAudioOutput::VoiceEnded(uintptr_t self, uintptr_t generation, uintptr_t) {
  auto* output = reinterpret_cast<ConsoleAudioOutput*>(self);
  uint64_t expected = generation;
  // Only the buffer still due completes; one given up meanwhile was
  // completed (or dropped) by whoever gave it up.
  if (output->pending_.compare_exchange_strong(expected, 0)) output->bufferCompleted_();
}

void ConsoleAudioOutput::PlayConsoleBuffer(const uint8_t* samples, uint32_t lengthInBytes) {
  // The machine hands a buffer over only after the last one completed; one
  // that is somehow still due counts as played now, so none is lost.
  bool completePrevious = false;
  bool completeNow = false;
  {
    std::lock_guard lock(mutex_);
    // Up to two completions can result: one for the previous buffer and one for this buffer if it
    // cannot be played.
    completePrevious = TakePending();
    ReleaseBuffer();
    completeNow = !StartBuffer(samples, lengthInBytes);
  }
  // The previous buffer completes before the new one, keeping their order.
  if (completePrevious) bufferCompleted_();
  if (completeNow) bufferCompleted_();
}

bool ConsoleAudioOutput::StartBuffer(const uint8_t* samples, uint32_t lengthInBytes) {
  const int rate = rate_.load();
  const int bits = bits_.load();
  if (driver_ == nullptr || voices_ == nullptr || failed_.load() || !on_ || samples == nullptr ||
      rate <= 0 || (bits != 8 && bits != 16)) {
    return false;
  }
  // Memory keeps each 32-bit word in host order, so the console's first
  // (left) sample of a 16-bit pair is the word's upper half, and of the
  // 8-bit pairs the upper byte of each half.
  const uint32_t words = lengthInBytes / 4;
  // For example, 4096 bytes are 1024 words: 1024 frames at 16 bits, 2048 frames at 8 bits.
  const size_t frames = bits == 16 ? words : size_t{words} * 2;
  // Fewer than four bytes make an empty buffer, which counts as played at once.
  if (frames == 0) return false;
  for (auto& channel : channels_) channel.resize(frames);
  for (uint32_t i = 0; i < words; ++i) {
    // Byte 0 is the lowest byte of the word, whatever the host's byte order.
    const uint32_t word = uint32_t{samples[4 * i]} | (uint32_t{samples[4 * i + 1]} << 8) |
                          (uint32_t{samples[4 * i + 2]} << 16) | (uint32_t{samples[4 * i + 3]} << 24);
    if (bits == 16) {
      channels_[0][i] = static_cast<int16_t>(word >> 16);
      channels_[1][i] = static_cast<int16_t>(word & 0xFFFF);
    } else {
      // An 8-bit sample times 256 reaches the 16-bit range; for example, -3 becomes -768.
      channels_[0][2 * i] = static_cast<int16_t>(static_cast<int8_t>(word >> 24) * 256);
      channels_[1][2 * i] = static_cast<int16_t>(static_cast<int8_t>(word >> 16) * 256);
      channels_[0][2 * i + 1] = static_cast<int16_t>(static_cast<int8_t>(word >> 8) * 256);
      channels_[1][2 * i + 1] = static_cast<int16_t>(static_cast<int8_t>(word) * 256);
    }
  }
  // Each channel's sample holds 16-bit data, so 2 bytes per frame.
  const auto bytes = static_cast<uint32_t>(frames * 2);
  for (int c = 0; c < 2; ++c) {
    sample_[c] = driver_->CreateSample(channels_[c].data(), bytes, 0, 0, 0);
    // Zero and negative results both mean failure. The handle is cleared so ReleaseBuffer frees
    // only the channel that did get a sample.
    if (sample_[c] <= 0) {
      sample_[c] = 0;
      ReleaseBuffer();
      return false;
    }
  }
  for (int c = 0; c < 2; ++c) {
    voice_[c] = voices_->Allocate();
    if (voice_[c] < 0) {
      ReleaseBuffer();
      return false;
    }
  }
  static constexpr int kPans[2] = {-127, 127};
  driver_->BeginUpdate();
  for (int c = 0; c < 2; ++c) {
    driver_->SetVoiceVolume(voice_[c], 255);
    driver_->SetVoiceRate(voice_[c], static_cast<float>(rate));
    driver_->SetVoicePan(voice_[c], kPans[c]);
  }
  // Generations count up from 1, so 0 can mean none. pending_ is stored before the voice starts,
  // so an end callback that comes at once still finds its own generation.
  const uint64_t generation = ++generation_;
  pending_.store(generation);
  driver_->StartVoice(voice_[0], sample_[0], 0, 0, &ConsoleAudioOutput::VoiceEnded,
                      reinterpret_cast<uintptr_t>(this), static_cast<uintptr_t>(generation), 0);
  // Only the left voice carries the callback. Both voices have the same length, so the buffer
  // completes once.
  driver_->StartVoice(voice_[1], sample_[1], 0, 0, nullptr, 0, 0, 0);
  driver_->EndUpdate();
  return true;
}
