/*
 * Keeps the program's one audio output in a single function-local OutputState. InitAudioOutput
 * builds and opens a sound driver from the saved settings and hands it, with the voice pool, to
 * the console output registered by AttachConsole, which must come first for the console to be
 * attached. The mixing thread's device-lost callback and a failed start mark the output failed,
 * and AudioWorking then reports false until the next InitAudioOutput. SetMixMode turns the console
 * and music-player outputs on or off, saves the choice and ticks its menu item. Device listing and
 * autodetection use temporary drivers of their own.
 */
#include "audio/audio_output.h"

#include <atomic>
#include <memory>

#include "audio/console_output.h"
#include "audio/engine/sound_driver.h"
#include "audio/engine/voice_pool.h"
#include "audio/music_player.h"
#include "core/commands.h"
#include "core/host.h"

namespace AudioOutput {

namespace {

// The console needs two voices per buffer; the rest is slack.
constexpr int kConsoleVoices = 4;

struct OutputState {
  ConsoleAudioOutput* console = nullptr;
  std::unique_ptr<Sound::SoundDriver> driver;
  Sound::VoicePool voices;
  // Set by a lost device or a failed start and cleared by each InitAudioOutput; AudioWorking reads
  // it from any thread.
  std::atomic<bool> failed{false};
  std::atomic<bool> consoleAudioOn{true};
  std::atomic<bool> playerAudioOn{true};
  // Makes the device-lost message appear once per InitAudioOutput, however often the callback
  // fires.
  std::atomic<bool> lossReported{false};
};

// Built on first use and kept until the program exits.
OutputState& State() {
  static OutputState state;
  return state;
}

// On the mixing thread, with nothing held: the game goes on silently.
void DeviceLost() {
  OutputState& state = State();
  state.failed.store(true);
  if (state.console != nullptr) state.console->DeviceLost();
  if (!state.lossReported.exchange(true)) {
    UI().ShowMessage("The audio device is gone.  Audio will be disabled.", "", MessageOwner::None);
  }
}

}  // namespace

void AttachConsole(ConsoleAudioOutput* console) { State().console = console; }

// Maps the stored rate code to Hz; an unknown code gives 0, which is passed to Open unchanged.
int SampleRateForCode(int code) {
  switch (code) {
    case 11:
      return 11025;
    case 22:
      return 22050;
    case 44:
      return 44100;
    case 48:
      // Not 48000: the rate the program has always asked for.
      return 48110;
    default:
      return 0;
  }
}

bool InitAudioOutput() {
  OutputState& state = State();
  const Settings::SettingsRecord& s = Settings::settings;
  // A second call first shuts the old driver down, so only one is ever open through this state.
  if (state.driver) ShutdownAudioOutput();
  state.failed.store(false);
  state.lossReported.store(false);
  // Disabled in settings: no driver and no message, and StartAudioOutput also stays silent in this
  // case.
  if (s.audioDisabled) return false;

  state.driver = Sound::CreateSoundDriver(
      s.forceSoftwareMixing ? Sound::DriverKind::WaveOut : Sound::DriverKind::Automatic,
      static_cast<int>(s.audioDevice));
  Sound::SoundDriver& driver = *state.driver;
  driver.SetMix16Bit(s.highQualityMixing != 0);
  driver.SetInterpolation(s.interpolation != 0);
  driver.SetMixViaThread(s.mixViaThread != 0);
  // An unknown stored value is left unset: the driver then takes the best
  // format the device opens with.
  const int bits = (s.bitsPerSample == 8 || s.bitsPerSample == 16) ? s.bitsPerSample : 0;
  const int channels = (s.channels == 1 || s.channels == 2) ? s.channels : 0;
  if (!driver.Open(static_cast<int>(s.audioDevice), bits, SampleRateForCode(s.sampleRateCode),
                   channels)) {
    // Dropping the driver after a failed open keeps AudioWorking false.
    state.driver.reset();
    return false;
  }
  // A setting of 0 gives priority 1, 1 gives 2, and any other value gives 3.
  driver.SetThreadPriority(s.mixerPriority == 0 ? 1 : s.mixerPriority == 1 ? 2 : 3);
  driver.SetVoiceCount(kConsoleVoices);
  driver.SetDeviceLostCallback(DeviceLost);
  state.voices.Reset(kConsoleVoices);
  if (state.console != nullptr) state.console->Attach(&driver, &state.voices);
  // Re-applies the saved mix mode, which also saves the settings and ticks the menu on every init.
  SetMixMode(s.mixMode);
  return true;
}

bool StartAudioOutput() {
  if (InitAudioOutput()) return true;
  if (!Settings::settings.audioDisabled) {
    UI().ShowMessage("Audio Initialization Failed!  Audio will be disabled.", "", MessageOwner::None);
    State().failed.store(true);
    if (State().console != nullptr) State().console->SetFailed(true);
  }
  return false;
}

void ShutdownAudioOutput() {
  OutputState& state = State();
  if (state.console != nullptr) state.console->Detach();
  // The music player is freed even when no driver was open.
  MusicPlayer::FreePlayer();
  if (state.driver) {
    state.driver->Shutdown();
    state.driver.reset();
  }
}

void SetMixMode(int mode) {
  OutputState& state = State();
  // Out-of-range values fall back to 2, with both outputs on; mode 0 leaves only the console on,
  // and mode 1 only the player.
  if (mode < 0 || mode > 2) mode = 2;
  Settings::settings.mixMode = static_cast<uint8_t>(mode);
  Settings::SaveSettings();
  // All three items are unticked before the chosen one is ticked, so exactly one stays checked.
  UI().CheckMenuItem(Command::MixN64Only, false);
  UI().CheckMenuItem(Command::MixCirroluxOnly, false);
  UI().CheckMenuItem(Command::MixBoth, false);
  state.consoleAudioOn.store(mode != 1);
  state.playerAudioOn.store(mode != 0);
  static constexpr int kItems[3] = {Command::MixN64Only, Command::MixCirroluxOnly, Command::MixBoth};
  UI().CheckMenuItem(kItems[mode], true);
  if (state.console != nullptr) state.console->SetConsoleAudioOn(mode != 1);
  MusicPlayer::ApplyMixMode(mode != 0);
}

void ResumeConsoleAudio() {
  OutputState& state = State();
  if (AudioWorking() && state.consoleAudioOn.load() && state.console != nullptr) {
    state.console->Stop();
  }
}

void StopConsoleAudio() { ResumeConsoleAudio(); }

void AutodetectSoundCard(Settings::SettingsRecord& record) {
  int device = 0;
  Sound::DeviceFormat found = {16, 44100, 2};
  UI().ShowWaitWindow("Audio Configuration", "Autodetecting sound card capabilities.\nOne moment...");

  int count = 0;
  // A throwaway driver only counts the devices, and it is destroyed at the end of this statement.
  Sound::CreateSoundDriver(Sound::DriverKind::Automatic, 0)
      ->EnumerateDevices([&count](int, const std::string&) { ++count; });
  // Tries each format in kDeviceFormats order with a fresh driver and keeps the first that opens;
  // found stays unchanged if none does.
  auto tryDevice = [&found](int index) {
    for (const Sound::DeviceFormat& format : Sound::kDeviceFormats) {
      auto driver = Sound::CreateSoundDriver(Sound::DriverKind::Automatic, index);
      if (driver->Open(index, format.bits, format.rate, format.channels)) {
        driver->Close();
        found = format;
        return true;
      }
    }
    return false;
  };
  bool success = false;
  // A device of its own is a better guess than the default mapper.
  for (int index = 1; index < count && !success; ++index) {
    if (tryDevice(index)) {
      device = index;
      success = true;
    }
  }
  // If no other device opens, device stays 0, and found is then device 0's format or the 16-bit,
  // 44100 Hz stereo default.
  if (!success) tryDevice(0);

  UI().CloseWaitWindow();
  record.audioDevice = static_cast<uint32_t>(device);
  record.bitsPerSample = static_cast<uint8_t>(found.bits);
  // Stored as the rate in thousands: 44100 / 1000 = 44, the code that SampleRateForCode turns back
  // into 44100.
  record.sampleRateCode = static_cast<uint8_t>(found.rate / 1000);
  record.channels = static_cast<uint8_t>(found.channels);
}

std::vector<AudioDevice> EnumerateAudioDevices(Sound::SoundDriver& driver) {
  std::vector<AudioDevice> devices;
  driver.EnumerateDevices([&devices](int id, const std::string& name) {
    // Devices past kMaxAudioDevices are dropped.
    if (devices.size() < kMaxAudioDevices) devices.push_back({id, name});
  });
  return devices;
}

std::vector<AudioDevice> EnumerateAudioDevices(bool forceSoftwareMixing) {
  auto driver = Sound::CreateSoundDriver(
      forceSoftwareMixing ? Sound::DriverKind::WaveOut : Sound::DriverKind::Automatic, 0);
  return EnumerateAudioDevices(*driver);
}

Sound::SoundDriver* Driver() { return State().driver.get(); }

bool AudioWorking() {
  // All three must hold: an open driver, audio not disabled in settings, and no failure since the
  // last init.
  return State().driver != nullptr && !Settings::settings.audioDisabled && !State().failed.load();
}

bool ConsoleAudioOn() { return State().consoleAudioOn.load(); }

bool PlayerAudioOn() { return State().playerAudioOn.load(); }

}  // namespace AudioOutput
