// The wave-output driver: every voice mixed in software into one looping
// buffer that the device plays endlessly, kept one buffer length ahead of
// the play position by a mixing thread (thread mode) or a periodic timer
// (timer mode).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/mixer.h"
#include "audio/engine/sound_driver.h"
#include "audio/sdl/wave_device.h"
#include "platform/events.h"
#include "platform/thread.h"

namespace Sound {

class WaveOutDriver : public SoundDriver {
 public:
  WaveOutDriver() = default;
  ~WaveOutDriver() override;

  bool Open(int deviceIndex, int bits, int rate, int channels) override;
  void Close() override;
  void Shutdown() override;
  int QueryStatus() override { return 0; }
  void SetThreadPriority(int level) override;
  void EnumerateDevices(const DeviceCallback& callback) override;
  std::string DriverName() override { return "Windows Multimedia"; }
  std::string DeviceName() override;
  int Bits() override;
  int Rate() override;
  int Channels() override;
  void SetVoiceCount(int count) override;
  int CreateSample(const int16_t* data, uint32_t lengthBytes, uint32_t loopStartBytes,
                   uint32_t loopEndBytes, int flags) override;
  void FreeSample(int sample) override;
  void StartVoice(int voice, int sample, uint32_t offset, int flags, EndCallback callback,
                  uintptr_t argument0, uintptr_t argument1, uintptr_t argument2) override;
  void StartCurrentVoice(int sample, uint32_t offset, int flags) override;
  void SetCurrentVoicePosition(uint32_t offset, int flags) override;
  void StopVoice(int voice) override;
  void StopCurrentVoice() override;
  void StopAllVoices() override;
  uint32_t VoicePosition(int voice) override;
  uint32_t CurrentVoicePosition() override;
  bool VoiceStopped(int voice) override;
  bool CurrentVoiceStopped() override;
  void SelectVoice(int voice) override;
  void SetVoiceVolume(int voice, int volume) override;
  void SetCurrentVoiceVolume(int volume) override;
  void SetVoiceRate(int voice, float rate) override;
  void SetCurrentVoiceRate(float rate) override;
  void SetVoicePan(int voice, int pan) override;
  void SetCurrentVoicePan(int pan) override;
  void SetTickCallback(TickCallback callback, uintptr_t context) override;
  void SetTimerRate(float timerRate, float tempo) override;
  void PauseOutput() override;
  void ResumeOutput() override;
  void PauseMixing() override { mixingPaused_.store(true); }
  bool MixingPaused() override { return mixingPaused_.load(); }
  void ResumeMixing() override { mixingPaused_.store(false); }
  bool TimerOverrun() override { return overrun_.load(); }
  void Idle() override {}
  DeviceCapabilities Capabilities() override;
  void SetMix16Bit(bool on) override;
  void SetInterpolation(bool on) override;
  void SetMixViaThread(bool on) override;
  int CreateStream(StreamSource* source) override;
  void FreeStream(int stream) override;
  void StartStream(int stream) override;
  void StopStream(int stream) override;
  void SetStreamVolume(int stream, int volume) override;
  bool StreamFinished(int stream) override;
  void SetDeviceLostCallback(std::function<void()> callback) override;
  void BeginUpdate() override { mixLock_.lock(); }
  void EndUpdate() override { mixLock_.unlock(); }

  // One pass of the mixing thread or the timer: mixes from where the last
  // pass stopped up to one loop buffer ahead of the device, then runs the
  // end callbacks it produced. A pass stops early where a voice with an end
  // callback ends; the voice that callback starts wakes the next pass, so
  // the two follow each other without a gap. Public so that tests can drive
  // a driver whose output is paused by hand; it waits for a pass of the
  // driver's own thread to finish.
  void MixAhead();

  WaveDevice& Device() { return device_; }
  uint32_t LoopBufferBytes() { return device_.LoopBytes(); }
  // Thread mode's pause between passes, from the speed test at open.
  int SleepInterval() const { return sleepMilliseconds_.load(); }
  int MixingVoiceCount();
  int OutputShift();

 protected:
  // The name of device 0 in the list.
  virtual std::string DefaultDeviceName() { return "Wave Mapper"; }

 private:
  int MixStretch(uint8_t* out, int frames, std::vector<EndedVoice>& ended);
  void RunSpeedTest();
  void Pass(std::unique_lock<std::mutex>& pass);
  void MixingThread();
  void TimerThread();
  void ApplyPriorityRequest(int& applied);

  // The mixer, the tick callback, the current voice; recursive for
  // BeginUpdate.
  std::recursive_mutex mixLock_;
  Mixer mixer_;
  WaveDevice device_;
  bool mix16_ = true;
  bool interpolation_ = false;
  bool viaThread_ = false;
  std::atomic<bool> open_{false};
  std::string deviceName_;
  int bits_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  int currentVoice_ = 0;
  TickCallback tickCallback_ = nullptr;
  uintptr_t tickContext_ = 0;
  float timerRate_ = 50.0f;
  std::function<void()> lostCallback_;

  // Held for a pass (never while its callbacks run); only its holder
  // touches the write position.
  std::mutex passLock_;
  std::atomic<std::thread::id> passOwner_{};
  uint64_t writeBytes_ = 0;
  std::atomic<bool> overrun_{false};
  std::atomic<bool> mixingPaused_{false};
  std::atomic<bool> outputPaused_{false};
  std::atomic<bool> lostHandled_{false};

  Thread thread_;
  std::atomic<bool> stop_{false};
  AutoResetEvent wake_;
  std::atomic<int> sleepMilliseconds_{20};
  std::atomic<int> timerPeriodMilliseconds_{20};
  std::atomic<int> priorityRequest_{1};
};

}  // namespace Sound
