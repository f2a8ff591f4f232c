// SDL's audio subsystem, opened while something needs it, and the
// system's output devices by name.
#pragma once

#include <string>
#include <vector>

namespace SdlAudio {

// Opens the audio (and event) subsystem, counted; false with SDL's reason
// when no audio driver can be started. Every success needs a Release.
bool Acquire(std::string* error);
void Release();

// The output devices SDL lists, in its order (call between Acquire and
// Release).
std::vector<std::string> OutputDevices();

}  // namespace SdlAudio
