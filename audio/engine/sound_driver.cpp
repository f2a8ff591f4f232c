#include "audio/engine/sound_driver.h"

#include "audio/engine/direct_sound_driver.h"
#include "audio/engine/wave_out_driver.h"
#include "platform/clock.h"

namespace Sound {

std::unique_ptr<SoundDriver> CreateSoundDriver(DriverKind kind, int deviceIndex) {
  switch (kind) {
    case DriverKind::WaveOut:
      return std::make_unique<WaveOutDriver>();
    case DriverKind::DirectSound:
      return std::make_unique<DirectSoundDriver>();
    case DriverKind::Automatic:
      break;
  }
  // The probe: the smallest format on the device asked for.
  auto probe = std::make_unique<DirectSoundDriver>();
  if (probe->Open(deviceIndex, 8, 11025, 1)) {
    probe->Close();
    return probe;
  }
  probe.reset();
  // Give the system a moment to let go of the device before the fallback.
  Clock::SleepMilliseconds(100);
  return std::make_unique<WaveOutDriver>();
}

}  // namespace Sound
