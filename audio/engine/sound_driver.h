// The sound engine's output drivers. Every driver offers the same table of
// operations (open a device, make samples, play up to 64 voices of them with
// their own rate, volume and pan, call back when a voice ends and once per
// tick), so the console audio and the music players never care which driver
// is in use. The operations are declared in slot order; other modules and
// the tests refer to them by slot number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sound {

struct DeviceFormat {
  int bits;      // 8 or 16
  int rate;      // Hz
  int channels;  // 1 or 2
};

// The formats a driver falls back on when a caller leaves part of the
// format unset, and the order in which the sound-card autodetection tries
// them: the best first.
inline constexpr DeviceFormat kDeviceFormats[11] = {
    {16, 44100, 2}, {8, 44100, 2}, {16, 22050, 2}, {8, 22050, 2},
    {16, 44100, 1}, {8, 44100, 1}, {16, 22050, 1}, {8, 22050, 1},
    {16, 11025, 2}, {8, 11025, 2}, {8, 11025, 1},
};

enum class DriverKind {
  DirectSound,  // the system's output devices by name, default device first
  WaveOut,      // the same devices behind a "Wave Mapper" entry
  Automatic,    // DirectSound when its probe opens, else WaveOut
};

// Sample flags (CreateSample).
inline constexpr int kSampleLoop = 1;
inline constexpr int kSamplePingPong = 2;
// Start flags (StartVoice, SetCurrentVoicePosition).
inline constexpr int kStartBackwards = 1;

// Called on the mixing thread, with no engine or device lock held, when a
// voice ends; gets the three words given at the start.
using EndCallback = void (*)(uintptr_t, uintptr_t, uintptr_t);
// Called on the mixing thread at the start of every tick.
using TickCallback = void (*)(uintptr_t context);
using DeviceCallback = std::function<void(int id, const std::string& name)>;

// Decoded sound that a stream object plays through voices of its own
// (music players). Only the mixing thread reads from it once it is
// playing, always under the engine's lock, so a source needs no locking.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  virtual int Channels() const = 0;  // 1 or 2
  virtual int Rate() const = 0;      // Hz
  // Up to `frames` frames of interleaved 16-bit samples; fewer only at the
  // end (0 once it has ended).
  virtual int Read(int16_t* interleaved, int frames) = 0;
  // Back to the first frame; false when that is impossible.
  virtual bool Rewind() = 0;
};

struct DeviceCapabilities {
  std::string name;
  int maxChannels = 2;
  std::vector<DeviceFormat> formats;  // those the device can be opened with
};

class SoundDriver {
 public:
  virtual ~SoundDriver() = default;

  // 0: opens the device (0 = the default device, n = the system's device
  // n - 1); a bits, rate or channels value of 0 is taken from
  // kDeviceFormats in order until the device opens.
  virtual bool Open(int deviceIndex, int bits, int rate, int channels) = 0;
  // 1: stops mixing, closes the device, frees every sample and stream.
  virtual void Close() = 0;
  // 2: frees every stream object, then closes.
  virtual void Shutdown() = 0;
  // 3: kept for the table's shape; always 0.
  virtual int QueryStatus() = 0;
  // 4: mixing-thread priority: 1 above normal, 2 highest, 3 time-critical
  // (only while open).
  virtual void SetThreadPriority(int level) = 0;
  // 5: (id, name) of every device, the default device first as id 0.
  virtual void EnumerateDevices(const DeviceCallback& callback) = 0;
  // 6
  virtual std::string DriverName() = 0;
  // 7-10: the open device.
  virtual std::string DeviceName() = 0;
  virtual int Bits() = 0;
  virtual int Rate() = 0;
  virtual int Channels() = 0;
  // 11: voices for the caller, 1-64; the stream objects' voices follow them.
  virtual void SetVoiceCount(int count) = 0;
  // 12: 16-bit PCM; loop start and end in bytes, end exclusive. Returns the
  // handle (1-255), -1 when the table is full or there is no data, -2 when
  // memory runs out, 0 for a length of 0.
  virtual int CreateSample(const int16_t* data, uint32_t lengthBytes, uint32_t loopStartBytes,
                           uint32_t loopEndBytes, int flags) = 0;
  // 13
  virtual void FreeSample(int sample) = 0;
  // 14: offset in samples (from the end with kStartBackwards); the voice
  // starts at the next mixing piece.
  virtual void StartVoice(int voice, int sample, uint32_t offset, int flags, EndCallback callback,
                          uintptr_t argument0, uintptr_t argument1, uintptr_t argument2) = 0;
  // 15, 16: on the voice chosen with slot 24.
  virtual void StartCurrentVoice(int sample, uint32_t offset, int flags) = 0;
  virtual void SetCurrentVoicePosition(uint32_t offset, int flags) = 0;
  // 17-19: no end callback for a stopped voice.
  virtual void StopVoice(int voice) = 0;
  virtual void StopCurrentVoice() = 0;
  virtual void StopAllVoices() = 0;
  // 20, 21: in samples.
  virtual uint32_t VoicePosition(int voice) = 0;
  virtual uint32_t CurrentVoicePosition() = 0;
  // 22, 23
  virtual bool VoiceStopped(int voice) = 0;
  virtual bool CurrentVoiceStopped() = 0;
  // 24
  virtual void SelectVoice(int voice) = 0;
  // 25-30: volume 0-255, rate in Hz, pan -127 (left) to +127 (right); they
  // take effect at the next tick.
  virtual void SetVoiceVolume(int voice, int volume) = 0;
  virtual void SetCurrentVoiceVolume(int volume) = 0;
  virtual void SetVoiceRate(int voice, float rate) = 0;
  virtual void SetCurrentVoiceRate(float rate) = 0;
  virtual void SetVoicePan(int voice, int pan) = 0;
  virtual void SetCurrentVoicePan(int pan) = 0;
  // 31
  virtual void SetTickCallback(TickCallback callback, uintptr_t context) = 0;
  // 32: a tick lasts rate * 125 / (tempo * 50) frames.
  virtual void SetTimerRate(float timerRate, float tempo) = 0;
  // 33, 34: the whole output, device included.
  virtual void PauseOutput() = 0;
  virtual void ResumeOutput() = 0;
  // 35-37: voices go on; only the tick callback stops.
  virtual void PauseMixing() = 0;
  virtual bool MixingPaused() = 0;
  virtual void ResumeMixing() = 0;
  // 38: a timer call found the previous pass still mixing.
  virtual bool TimerOverrun() = 0;
  // 39
  virtual void Idle() = 0;
  // 40
  virtual DeviceCapabilities Capabilities() = 0;
  // 41-43: only while closed.
  virtual void SetMix16Bit(bool on) = 0;
  virtual void SetInterpolation(bool on) = 0;
  virtual void SetMixViaThread(bool on) = 0;
  // 44: a stream object playing `source` (which must outlive it) on voices
  // of its own; its handle, or -1 when no more streams fit.
  virtual int CreateStream(StreamSource* source) = 0;
  // 45
  virtual void FreeStream(int stream) = 0;
  // 46, 47: start, or go on after a stop, from where it stood.
  virtual void StartStream(int stream) = 0;
  virtual void StopStream(int stream) = 0;
  // 48
  virtual void SetStreamVolume(int stream, int volume) = 0;
  // 49: the source has ended and everything it gave has been played.
  virtual bool StreamFinished(int stream) = 0;

  // Beyond the table: called once, on the mixing thread with no lock held,
  // when the open device goes away (unplugged, or the sound server ended).
  // The driver plays nothing more after that.
  virtual void SetDeviceLostCallback(std::function<void()> callback) = 0;
  // Operations between these two reach the mixer together, never split by
  // a mixing pass (two voices of one stereo sound start on the same
  // frame). They nest; callbacks never run inside.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

// A new, closed driver. The automatic kind probes the DirectSound kind on
// the device (8 bits, 11025 Hz, mono) and, when that fails, waits 100 ms
// and gives the WaveOut kind.
std::unique_ptr<SoundDriver> CreateSoundDriver(DriverKind kind, int deviceIndex);

}  // namespace Sound
