// The DirectSound driver kind: the system's output devices by name, the
// default device first as "Primary Sound Driver". It mixes and plays like
// the wave-output driver; only its device list and name differ.
#pragma once

#include "audio/engine/wave_out_driver.h"

namespace Sound {

class DirectSoundDriver : public WaveOutDriver {
 public:
  std::string DriverName() override { return "DirectSound"; }

 protected:
  std::string DefaultDeviceName() override { return "Primary Sound Driver"; }
};

}  // namespace Sound
