#include "audio/sdl/wave_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "audio/sdl/audio_devices.h"

namespace {

void DeviceCallback(void* context, Uint8* stream, int length) {
  static_cast<WaveDevice*>(context)->Pull(stream, length);
}

// Runs on whichever thread pushed the event, maybe with SDL's own locks
// held: it only marks the device.
int RemovalWatch(void* context, SDL_Event* event) {
  if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0) {
    static_cast<WaveDevice*>(context)->MarkRemoved(event->adevice.which);
  }
  return 0;
}

}  // namespace

WaveDevice::~WaveDevice() { Close(); }

bool WaveDevice::Open(const std::string& deviceName, int bits, int rate, int channels,
                      uint32_t loopBytes, std::string* error) {
  Close();
  if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate <= 0 || loopBytes == 0 ||
      (loopBytes & (loopBytes - 1)) != 0) {
    if (error != nullptr) *error = "unsupported format";
    return false;
  }
  if (!SdlAudio::Acquire(error)) return false;
  silence_ = bits == 8 ? 0x80 : 0x00;
  loop_.assign(loopBytes, silence_);
  played_.store(0);
  written_.store(0);
  removed_.store(false);

  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = static_cast<Uint8>(channels);
  // Small pulls keep the play position fine-grained for the mixer.
  want.samples = 512;
  want.callback = DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, so the
  // loop buffer always holds the format asked for.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &want, &have, 0);
  if (device == 0) {
    if (error != nullptr) *error = SDL_GetError();
    loop_.clear();
    SdlAudio::Release();
    return false;
  }
  device_.store(device);
  SDL_AddEventWatch(RemovalWatch, this);
  watching_ = true;
  return true;
}

void WaveDevice::Close() {
  const uint32_t device = device_.exchange(0);
  if (device == 0) return;
  // Closing waits for a callback in progress; after it none comes.
  SDL_CloseAudioDevice(device);
  if (watching_) SDL_DelEventWatch(RemovalWatch, this);
  watching_ = false;
  loop_.clear();
  SdlAudio::Release();
}

void WaveDevice::ClearLoop() { std::fill(loop_.begin(), loop_.end(), silence_); }

void WaveDevice::Start() {
  if (const uint32_t device = device_.load(); device != 0) SDL_PauseAudioDevice(device, 0);
}

void WaveDevice::Pause() {
  if (const uint32_t device = device_.load(); device != 0) SDL_PauseAudioDevice(device, 1);
}

bool WaveDevice::Lost() const {
  const uint32_t device = device_.load();
  if (device == 0) return false;
  return removed_.load(std::memory_order_acquire) ||
         SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

void WaveDevice::MarkRemoved(uint32_t deviceId) {
  if (deviceId != 0 && deviceId == device_.load()) removed_.store(true, std::memory_order_release);
}

void WaveDevice::Pull(uint8_t* out, int length) {
  if (length <= 0 || loop_.empty()) return;
  const uint64_t played = played_.load(std::memory_order_relaxed);
  const uint64_t written = written_.load(std::memory_order_acquire);
  const uint64_t available = written > played ? written - played : 0;
  const auto size = static_cast<uint64_t>(loop_.size());
  const auto give = static_cast<int>(std::min<uint64_t>(available, static_cast<uint64_t>(length)));
  int done = 0;
  while (done < give) {
    const uint64_t offset = (played + static_cast<uint64_t>(done)) % size;
    const int piece = static_cast<int>(std::min<uint64_t>(size - offset, static_cast<uint64_t>(give - done)));
    std::memcpy(out + done, loop_.data() + offset, static_cast<size_t>(piece));
    done += piece;
  }
  // Caught up with the mixer: silence rather than stale sound, and time
  // goes on as on a real device.
  std::memset(out + give, silence_, static_cast<size_t>(length - give));
  played_.store(played + static_cast<uint64_t>(length), std::memory_order_release);
}
