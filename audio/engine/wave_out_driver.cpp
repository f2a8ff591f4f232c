/*
 * Mixes every voice and stream in software into one looping device buffer of 8192 frames, kept one
 * buffer length ahead of the play position. Open picks a format and opens the SDL device, then
 * starts either a mixing thread that sleeps between passes, sized by a speed test, or a timer
 * thread that runs a pass every period. Each Pass holds `passLock_` while MixStretch fills the
 * buffer, and MixStretch takes `mixLock_` per piece, releasing it while the tick callback runs.
 * End callbacks and the device-lost callback run after both locks are released. The sample, voice
 * and stream calls lock `mixLock_` and forward to the Mixer, and those that start something signal
 * `wake_` so that a pass follows at once.
 */
#include "audio/engine/wave_out_driver.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "audio/sdl/audio_devices.h"

namespace Sound {

namespace {

using Clock = std::chrono::steady_clock;

// Frames of the loop buffer, whatever the format: 8192 bytes for 8-bit
// mono, doubled for 16-bit and doubled again for stereo.
constexpr uint32_t kLoopFrames = 8192;

bool ValidFormat(int bits, int rate, int channels) {
  return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate >= 1000 &&
         rate <= 192000;
}

// The period is 1000 / (2.5 × rate) milliseconds, truncated: a rate of 50 gives 8 ms. Results are
// kept between 1 and 1000 ms.
int TimerPeriod(float timerRate) {
  const double period = 1000.0 / (static_cast<double>(timerRate) * 2.5);
  return std::clamp(static_cast<int>(period), 1, 1000);
}

}  // namespace

WaveOutDriver::~WaveOutDriver() { Close(); }

// Slot 0 --------------------------------------------------------------------

bool WaveOutDriver::Open(int deviceIndex, int bits, int rate, int channels) {
  // Reopening first tears down any running thread and device, so the state set below starts fresh.
  Close();
  std::string error;
  if (!SdlAudio::Acquire(&error)) return false;
  const std::vector<std::string> devices = SdlAudio::OutputDevices();
  std::string name;
  // Index 0, or any index past the list, leaves the name empty, which opens the default device.
  if (deviceIndex >= 1 && static_cast<size_t>(deviceIndex) <= devices.size()) {
    name = devices[static_cast<size_t>(deviceIndex) - 1];
  }

  std::vector<DeviceFormat> candidates;
  // If all three are given, only that format is tried. Otherwise each table format is tried with
  // the given fields forced: bits 16 with rate and channels 0 tries every table entry at 16 bits.
  if (bits != 0 && rate != 0 && channels != 0) {
    candidates.push_back({bits, rate, channels});
  } else {
    for (const DeviceFormat& format : kDeviceFormats) {
      candidates.push_back({bits != 0 ? bits : format.bits, rate != 0 ? rate : format.rate,
                            channels != 0 ? channels : format.channels});
    }
  }
  bool opened = false;
  for (const DeviceFormat& format : candidates) {
    // Skips candidates outside the accepted ranges, such as a requested rate of 500, without
    // trying the device.
    if (!ValidFormat(format.bits, format.rate, format.channels)) continue;
    // 16-bit stereo gives 8192 × 4 = 32768 bytes, and 8-bit mono gives 8192.
    const uint32_t loopBytes = kLoopFrames * static_cast<uint32_t>(format.bits / 8 * format.channels);
    if (device_.Open(name, format.bits, format.rate, format.channels, loopBytes, &error)) {
      bits_ = format.bits;
      rate_ = format.rate;
      channels_ = format.channels;
      opened = true;
      break;
    }
  }
  // Releases the SDL reference taken above whether or not a format opened; `device_` is already
  // open at this point.
  SdlAudio::Release();
  if (!opened) return false;

  {
    std::lock_guard lock(mixLock_);
    deviceName_ = name.empty() ? DefaultDeviceName() : name;
    mixer_.Configure({rate_, bits_, channels_, mix16_, interpolation_});
    currentVoice_ = 0;
  }
  // Write position and status flags restart for the new device before the worker thread begins
  // reading them.
  writeBytes_ = 0;
  overrun_.store(false);
  outputPaused_.store(false);
  lostHandled_.store(false);
  stop_.store(false);
  open_.store(true);

  // The speed test mixes noise into the loop buffer, so the buffer is cleared before the device
  // starts. The thread is created suspended, given high priority and only then resumed.
  if (viaThread_) {
    RunSpeedTest();
    device_.ClearLoop();
    thread_.Create([this] { MixingThread(); }, /*suspended=*/true);
    device_.Start();
    thread_.SetPriority(ThreadPriority::High);
    thread_.Resume();
  } else {
    device_.Start();
    // Timer mode runs at 20 ms until SetTimerRate supplies a rate.
    timerPeriodMilliseconds_.store(20);
    thread_.Create([this] { TimerThread(); });
  }
  return true;
}

// The mixing thread sleeps between passes for the time a quarter of the
// loop buffer plays, less what mixing takes on this machine and a margin.
// A quarter, not a fixed 8192 bytes: for 8-bit mono output those would be
// the whole buffer, and the device would catch up with the mixer.
void WaveOutDriver::RunSpeedTest() {
  std::lock_guard lock(mixLock_);
  const int userVoices = mixer_.VoiceCount();
  // The test mixes with all voices; the caller's voice count is restored afterwards.
  mixer_.SetVoiceCount(Mixer::kVoices);
  // A fixed seed makes the test load the same on every open.
  std::minstd_rand random(20240617);
  std::vector<int16_t> noise(1024);
  for (int16_t& value : noise) value = static_cast<int16_t>(random() % 16383);
  // 1024 values are 2048 bytes, passed as length, loop start 0 and loop end 2048 with ping-pong
  // looping.
  const int sample = mixer_.CreateSample(noise.data(), 2048, 0, 2048, kSamplePingPong);
  for (int voice = 0; voice < Mixer::kVoices; ++voice) {
    mixer_.SetVoiceRate(voice, static_cast<float>(6000 + random() % 22000));
    mixer_.SetVoiceVolume(voice, 255);
    mixer_.StartVoice(voice, sample, 0, 0, nullptr, nullptr);
  }
  std::vector<EndedVoice> ended;
  // Each pass mixes the whole loop buffer, so `passes` counts full-buffer mixes.
  const int frames = static_cast<int>(device_.LoopBytes()) / mixer_.BytesPerFrame();
  long passes = 0;
  const Clock::time_point start = Clock::now();
  // Four periods of 62.5 ms make 250 ms of mixing.
  for (int period = 1; period <= 4; ++period) {
    const Clock::time_point periodEnd = start + std::chrono::microseconds(62500 * period);
    while (Clock::now() < periodEnd) {
      mixer_.MixFrames(device_.LoopBuffer(), frames, ended);
      ++passes;
    }
  }
  mixer_.StopAllVoices();
  mixer_.FreeSample(sample);
  mixer_.SetVoiceCount(userVoices);

  // The 250 ms divided by the pass count gives the time per pass: 100 passes means 2.5 ms.
  const double mixMilliseconds = 1000.0 / (4.0 * static_cast<double>(std::max(passes, 1L)));
  const double bytesPerSecond = static_cast<double>(rate_) * (bits_ / 8) * channels_;
  // Example at 44100 Hz, 16-bit stereo: a quarter of 32768 bytes is 8192, which plays in 8192 /
  // 176.4 ≈ 46.4 ms. With 2.5 ms of mixing this gives 43 − 4 = 39 ms of sleep without
  // interpolation.
  const double playMilliseconds = (device_.LoopBytes() / 4.0) / (bytesPerSecond / 1000.0);
  const int margin = interpolation_ ? 8 : 4;
  const int sleep = static_cast<int>(playMilliseconds - mixMilliseconds) - margin;
  // Never 0: a pass that finds nothing to do must not spin a core.
  sleepMilliseconds_.store(std::max(sleep, 1));
}

// `applied` starts at 1 in the mixing thread, so the thread's priority changes only once a request
// differs from the last one applied. Level 3 maps to time-critical, and every other level to high.
void WaveOutDriver::ApplyPriorityRequest(int& applied) {
  const int level = priorityRequest_.load();
  if (level == applied) return;
  applied = level;
  SetCurrentThreadPriority(level >= 3 ? ThreadPriority::TimeCritical : ThreadPriority::High);
}

// The wait ends early when `wake_` is signalled, as StartVoice and Close do. While mixing is
// paused the loop polls every 5 ms, and while output is paused it passes nothing.
void WaveOutDriver::MixingThread() {
  int priority = 1;
  while (!stop_.load()) {
    ApplyPriorityRequest(priority);
    {
      std::unique_lock pass(passLock_);
      if (!outputPaused_.load()) Pass(pass);
    }
    wake_.WaitFor(std::chrono::milliseconds(mixingPaused_.load() ? 5 : sleepMilliseconds_.load()));
  }
}

// Timer mode: a pass every period, and one at once when a voice starts.
void WaveOutDriver::TimerThread() {
  // Deadlines advance from a fixed schedule rather than from the end of each pass, so pass time
  // does not stretch the period.
  Clock::time_point next = Clock::now() + std::chrono::milliseconds(timerPeriodMilliseconds_.load());
  while (!stop_.load()) {
    // A deadline already passed gives a zero wait, so the pass runs at once.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    wake_.WaitFor(std::max(wait, std::chrono::milliseconds(0)));
    if (stop_.load()) break;
    {
      // A call that finds the previous pass still mixing only says so.
      std::unique_lock pass(passLock_, std::try_to_lock);
      // The lock can be held by a MixAhead call on another thread; the timer then skips this pass
      // instead of queuing behind it.
      if (!pass.owns_lock()) {
        overrun_.store(true);
      } else if (!outputPaused_.load()) {
        Pass(pass);
      }
    }
    const Clock::time_point now = Clock::now();
    // Example with an 8 ms period: the deadline is 100 and the pass ends at 117. The deadline
    // moves to 108, which is still behind, so an overrun is flagged and the next deadline is 125
    // rather than a burst of catch-up passes.
    if (now >= next) {
      next += std::chrono::milliseconds(timerPeriodMilliseconds_.load());
      // The pass took longer than a period: the next call would have found
      // it still mixing.
      if (now > next) {
        overrun_.store(true);
        next = now + std::chrono::milliseconds(timerPeriodMilliseconds_.load());
      }
    }
  }
}

// Mixes up to `frames` frames in pieces, running a tick whenever the mixer reports one due. It
// returns early when a voice with an end callback ends, so the caller can stop there.
int WaveOutDriver::MixStretch(uint8_t* out, int frames, std::vector<EndedVoice>& ended) {
  int done = 0;
  while (done < frames) {
    std::unique_lock lock(mixLock_);
    if (mixer_.TickDue()) {
      // The callback and context are copied while the lock is held, so a concurrent
      // SetTickCallback cannot split the pair.
      const TickCallback callback = tickCallback_;
      const uintptr_t context = tickContext_;
      if (callback != nullptr && !mixingPaused_.load()) {
        // The tick callback sets voices up for the tick: it takes the lock
        // itself through the driver's operations.
        lock.unlock();
        callback(context);
        lock.lock();
      }
      // The tick is started even when the callback is skipped because mixing is paused.
      mixer_.StartTick();
    }
    done += mixer_.MixPiece(out + static_cast<size_t>(done) * mixer_.BytesPerFrame(), frames - done,
                            ended);
    if (!ended.empty()) break;
  }
  return done;
}

void WaveOutDriver::MixAhead() {
  std::unique_lock pass(passLock_);
  Pass(pass);
}

// The caller holds `pass` on entry; Pass releases it before running callbacks.
void WaveOutDriver::Pass(std::unique_lock<std::mutex>& pass) {
  // Recorded so that PauseOutput, called from the tick callback on this thread, does not wait on
  // `passLock_`, which this thread already holds.
  passOwner_.store(std::this_thread::get_id());
  std::vector<EndedVoice> ended;
  std::function<void()> lost;
  if (open_.load() && device_.Lost()) {
    // The exchange stops all voices and delivers the lost callback once per open; later passes on
    // a lost device do nothing.
    if (!lostHandled_.exchange(true)) {
      std::lock_guard lock(mixLock_);
      mixer_.StopAllVoices();
      lost = lostCallback_;
    }
  } else if (open_.load()) {
    uint8_t* loop = device_.LoopBuffer();
    const uint64_t size = device_.LoopBytes();
    const int frameBytes = (bits_ / 8) * channels_;
    // Rounding down to a multiple of 4 bytes keeps the position on a frame boundary for every
    // format, since a frame is 1, 2 or 4 bytes.
    const uint64_t played = device_.PlayedBytes() & ~uint64_t{3};
    // The device caught up (it played silence meanwhile): go on from where
    // it is.
    uint64_t written = std::max(writeBytes_, played);
    const uint64_t target = played + size;
    while (written < target) {
      // Example with 32768 bytes, written 30000 and target 40000: the first stretch fills 2768
      // bytes at offset 30000, and the next fills 7232 bytes from offset 0.
      const uint64_t offset = written % size;
      const uint64_t bytes = std::min(target - written, size - offset);
      const int frames = static_cast<int>(bytes / static_cast<uint64_t>(frameBytes));
      if (frames == 0) break;
      const int mixed = MixStretch(loop + offset, frames, ended);
      written += static_cast<uint64_t>(mixed) * static_cast<uint64_t>(frameBytes);
      // Each stretch is published as soon as it is mixed, so the device can play it before the
      // rest of the pass.
      device_.Publish(written);
      // Stopping at an ended voice lets its callback start the next voice before more is mixed.
      // The voice it starts signals `wake_`, and that wakes the next pass.
      if (!ended.empty() || mixed < frames) break;
    }
    writeBytes_ = written;
  }
  // Cleared before the unlock, so once another thread can take `passLock_` no thread is still
  // recorded as the owner.
  passOwner_.store(std::thread::id());
  pass.unlock();
  // Nothing is held any more: a callback may start voices, or free and
  // make samples, at once.
  for (const EndedVoice& voice : ended) {
    voice.callback(voice.arguments[0], voice.arguments[1], voice.arguments[2]);
  }
  if (lost) lost();
}

// Slots 1-11 ----------------------------------------------------------------

void WaveOutDriver::Close() {
  // Returns at once when the driver is not open, so repeated Close calls and destruction after a
  // failed Open do nothing.
  if (!open_.load()) return;
  // The thread is stopped and joined before the device closes, so no pass touches a closed device.
  stop_.store(true);
  wake_.Signal();
  thread_.Join();
  device_.Close();
  std::lock_guard lock(mixLock_);
  mixer_.Reset();
  open_.store(false);
  deviceName_.clear();
}

void WaveOutDriver::Shutdown() {
  {
    std::lock_guard lock(mixLock_);
    // Streams are freed even when the driver is not open; only then does Close run.
    for (int stream = 0; stream < Mixer::kMaxStreams; ++stream) mixer_.FreeStream(stream);
  }
  Close();
}

void WaveOutDriver::SetThreadPriority(int level) {
  // Only the mixing thread reads the request, at the top of its next pass; timer mode leaves the
  // priority unchanged.
  if (open_.load() && level >= 1 && level <= 3) priorityRequest_.store(level);
}

void WaveOutDriver::EnumerateDevices(const DeviceCallback& callback) {
  // Entry 0 is always reported, even if SDL cannot be acquired. The rest are numbered from 1,
  // matching Open's `deviceIndex`.
  callback(0, DefaultDeviceName());
  std::string error;
  if (!SdlAudio::Acquire(&error)) return;
  const std::vector<std::string> devices = SdlAudio::OutputDevices();
  SdlAudio::Release();
  for (size_t i = 0; i < devices.size(); ++i) callback(static_cast<int>(i) + 1, devices[i]);
}

std::string WaveOutDriver::DeviceName() {
  std::lock_guard lock(mixLock_);
  return deviceName_;
}

// All three report 0 while the driver is closed.
int WaveOutDriver::Bits() { return open_.load() ? bits_ : 0; }
int WaveOutDriver::Rate() { return open_.load() ? rate_ : 0; }
int WaveOutDriver::Channels() { return open_.load() ? channels_ : 0; }

void WaveOutDriver::SetVoiceCount(int count) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoiceCount(count);
}

int WaveOutDriver::MixingVoiceCount() {
  std::lock_guard lock(mixLock_);
  return mixer_.MixingVoiceCount();
}

int WaveOutDriver::OutputShift() {
  std::lock_guard lock(mixLock_);
  return mixer_.OutputShift();
}

// Slots 12-31: samples and voices --------------------------------------------

int WaveOutDriver::CreateSample(const int16_t* data, uint32_t lengthBytes, uint32_t loopStartBytes,
                                uint32_t loopEndBytes, int flags) {
  std::lock_guard lock(mixLock_);
  return mixer_.CreateSample(data, lengthBytes, loopStartBytes, loopEndBytes, flags);
}

void WaveOutDriver::FreeSample(int sample) {
  std::lock_guard lock(mixLock_);
  mixer_.FreeSample(sample);
}

void WaveOutDriver::StartVoice(int voice, int sample, uint32_t offset, int flags,
                               EndCallback callback, uintptr_t argument0, uintptr_t argument1,
                               uintptr_t argument2) {
  {
    const uintptr_t arguments[3] = {argument0, argument1, argument2};
    std::lock_guard lock(mixLock_);
    mixer_.StartVoice(voice, sample, offset, flags, callback, arguments);
  }
  // Signalled after the lock is dropped, so the woken pass can mix the new voice at once instead
  // of after a full sleep.
  wake_.Signal();
}

void WaveOutDriver::StartCurrentVoice(int sample, uint32_t offset, int flags) {
  {
    std::lock_guard lock(mixLock_);
    mixer_.StartVoice(currentVoice_, sample, offset, flags, nullptr, nullptr);
  }
  wake_.Signal();
}

void WaveOutDriver::SetCurrentVoicePosition(uint32_t offset, int flags) {
  {
    std::lock_guard lock(mixLock_);
    mixer_.SetVoicePosition(currentVoice_, offset, flags);
  }
  wake_.Signal();
}

void WaveOutDriver::StopVoice(int voice) {
  std::lock_guard lock(mixLock_);
  mixer_.StopVoice(voice);
}

void WaveOutDriver::StopCurrentVoice() {
  std::lock_guard lock(mixLock_);
  mixer_.StopVoice(currentVoice_);
}

void WaveOutDriver::StopAllVoices() {
  std::lock_guard lock(mixLock_);
  mixer_.StopAllVoices();
}

uint32_t WaveOutDriver::VoicePosition(int voice) {
  std::lock_guard lock(mixLock_);
  return mixer_.VoicePosition(voice);
}

uint32_t WaveOutDriver::CurrentVoicePosition() {
  std::lock_guard lock(mixLock_);
  return mixer_.VoicePosition(currentVoice_);
}

bool WaveOutDriver::VoiceStopped(int voice) {
  std::lock_guard lock(mixLock_);
  return mixer_.VoiceStopped(voice);
}

bool WaveOutDriver::CurrentVoiceStopped() {
  std::lock_guard lock(mixLock_);
  return mixer_.VoiceStopped(currentVoice_);
}

void WaveOutDriver::SelectVoice(int voice) {
  std::lock_guard lock(mixLock_);
  // An out-of-range voice is ignored and the previous current voice stays selected.
  if (voice >= 0 && voice < Mixer::kVoices) currentVoice_ = voice;
}

void WaveOutDriver::SetVoiceVolume(int voice, int volume) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoiceVolume(voice, volume);
}

void WaveOutDriver::SetCurrentVoiceVolume(int volume) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoiceVolume(currentVoice_, volume);
}

void WaveOutDriver::SetVoiceRate(int voice, float rate) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoiceRate(voice, rate);
}

void WaveOutDriver::SetCurrentVoiceRate(float rate) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoiceRate(currentVoice_, rate);
}

void WaveOutDriver::SetVoicePan(int voice, int pan) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoicePan(voice, pan);
}

void WaveOutDriver::SetCurrentVoicePan(int pan) {
  std::lock_guard lock(mixLock_);
  mixer_.SetVoicePan(currentVoice_, pan);
}

void WaveOutDriver::SetTickCallback(TickCallback callback, uintptr_t context) {
  std::lock_guard lock(mixLock_);
  tickCallback_ = callback;
  tickContext_ = context;
}

// Slots 32-43: timing and options ---------------------------------------------

void WaveOutDriver::SetTimerRate(float timerRate, float tempo) {
  {
    std::lock_guard lock(mixLock_);
    mixer_.SetTempo(tempo);
    // The tempo always reaches the mixer, but a timer rate of 0 or below keeps the previous rate.
    if (timerRate > 0.0f) timerRate_ = timerRate;
  }
  // Only timer mode on an open driver changes its period here; thread mode keeps its speed-test
  // sleep.
  if (!viaThread_ && open_.load()) timerPeriodMilliseconds_.store(TimerPeriod(timerRate_));
}

void WaveOutDriver::PauseOutput() {
  outputPaused_.store(true);
  device_.Pause();
  // A pass in progress finishes first; none follows until ResumeOutput
  // (unless called by hand). From the pass's own tick callback there is
  // nothing to wait for.
  if (passOwner_.load() != std::this_thread::get_id()) {
    // Taking and dropping the lock blocks until any running pass finishes, including a pass from
    // MixAhead on another thread.
    std::lock_guard wait(passLock_);
  }
}

void WaveOutDriver::ResumeOutput() {
  device_.Start();
  // Timer mode recomputes its period from the stored rate before passes resume.
  if (!viaThread_) timerPeriodMilliseconds_.store(TimerPeriod(timerRate_));
  outputPaused_.store(false);
  wake_.Signal();
}

DeviceCapabilities WaveOutDriver::Capabilities() {
  DeviceCapabilities capabilities;
  capabilities.name = open_.load() ? DeviceName() : DefaultDeviceName();
  capabilities.maxChannels = 2;
  // SDL converts to whatever the hardware takes, so every format opens.
  capabilities.formats.assign(std::begin(kDeviceFormats), std::end(kDeviceFormats));
  return capabilities;
}

void WaveOutDriver::SetMix16Bit(bool on) {
  // Read only by Open when it configures the mixer, so the setting waits for the next open. The
  // same holds for interpolation and thread mode below.
  if (!open_.load()) mix16_ = on;
}

void WaveOutDriver::SetInterpolation(bool on) {
  if (!open_.load()) interpolation_ = on;
}

void WaveOutDriver::SetMixViaThread(bool on) {
  if (!open_.load()) viaThread_ = on;
}

// Slots 44-49: stream objects ---------------------------------------------------

int WaveOutDriver::CreateStream(StreamSource* source) {
  std::lock_guard lock(mixLock_);
  return mixer_.CreateStream(source);
}

void WaveOutDriver::FreeStream(int stream) {
  std::lock_guard lock(mixLock_);
  mixer_.FreeStream(stream);
}

void WaveOutDriver::StartStream(int stream) {
  {
    std::lock_guard lock(mixLock_);
    mixer_.StartStream(stream);
  }
  wake_.Signal();
}

void WaveOutDriver::StopStream(int stream) {
  std::lock_guard lock(mixLock_);
  mixer_.StopStream(stream);
}

void WaveOutDriver::SetStreamVolume(int stream, int volume) {
  std::lock_guard lock(mixLock_);
  mixer_.SetStreamVolume(stream, volume);
}

bool WaveOutDriver::StreamFinished(int stream) {
  std::lock_guard lock(mixLock_);
  return mixer_.StreamFinished(stream);
}

void WaveOutDriver::SetDeviceLostCallback(std::function<void()> callback) {
  std::lock_guard lock(mixLock_);
  // Stored under `mixLock_` because Pass copies the callback under the same lock when the device
  // is lost.
  lostCallback_ = std::move(callback);
}

}  // namespace Sound
