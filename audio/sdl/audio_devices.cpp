#include "audio/sdl/audio_devices.h"

#include <SDL.h>

#include <mutex>

namespace SdlAudio {

namespace {
// SDL's subsystem counting is not thread-safe; drivers are opened from
// the window thread and from tests' threads.
std::mutex subsystemLock;
}  // namespace

bool Acquire(std::string* error) {
  std::lock_guard lock(subsystemLock);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return false;
  }
  return true;
}

void Release() {
  std::lock_guard lock(subsystemLock);
  SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
  // SDL keeps per-thread data (its error text) that it frees only for
  // threads it made; ours may be any thread (the emulation thread opens the
  // headless recorder's mixer), so each drops its own here. SDL makes it
  // again when next needed.
  SDL_TLSCleanup();
}

std::vector<std::string> OutputDevices() {
  std::lock_guard lock(subsystemLock);
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

}  // namespace SdlAudio
