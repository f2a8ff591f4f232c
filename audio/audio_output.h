// The sound output as the program sets it up from the settings: the output
// driver, the console's audio on it, the mix mode between the console's
// audio and the music player, the sound-card autodetection and the device
// list of the audio dialog. Called on the window thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/settings.h"

class ConsoleAudioOutput;
namespace Sound {
class SoundDriver;
}

namespace AudioOutput {

struct AudioDevice {
  int id;
  std::string name;
};
// The device list keeps this many; later devices are left out.
inline constexpr size_t kMaxAudioDevices = 16;

// The console sink the output feeds (nullptr: none). Attach it before
// InitAudioOutput; it must outlive ShutdownAudioOutput.
void AttachConsole(ConsoleAudioOutput* console);

// Opens the output as Settings::settings say and applies the mix mode.
// False when audio is disabled (nothing else happens then) or the device
// cannot be opened.
bool InitAudioOutput();
// InitAudioOutput for start-up and after the audio dialog: on a failure
// with audio not disabled it shows "Audio Initialization Failed!  Audio
// will be disabled." and marks console audio as failed.
bool StartAudioOutput();
// Silences the console (a buffer still playing counts as played), frees
// the music player and closes the driver.
void ShutdownAudioOutput();

// 0 console audio only, 1 music player only, 2 both (anything else is
// taken as 2): stores and saves it, checks its menu item and sets the
// music player's menu.
void SetMixMode(int mode);

// The emulation starts / stops: the console's voices fall silent.
void ResumeConsoleAudio();
void StopConsoleAudio();

// Finds the first device (numbered 1 and up before the default device 0)
// and format (best first) that open and writes them into `record`;
// device 0, 16 bits, 44 kHz, stereo when none does. Shows the "Audio
// Configuration" window meanwhile. Saving is the caller's business.
void AutodetectSoundCard(Settings::SettingsRecord& record);

// The devices of the driver kind the settings name (WaveOut when software
// mixing is forced, else automatic), at most kMaxAudioDevices.
std::vector<AudioDevice> EnumerateAudioDevices(bool forceSoftwareMixing);
std::vector<AudioDevice> EnumerateAudioDevices(Sound::SoundDriver& driver);

// 11, 22, 44, 48 -> 11025, 22050, 44100, 48110 Hz; 0 (unset) otherwise.
int SampleRateForCode(int code);

// For the music player and tests.
Sound::SoundDriver* Driver();
bool AudioWorking();  // open, not disabled, not failed
bool ConsoleAudioOn();
bool PlayerAudioOn();

}  // namespace AudioOutput
