// The output as the settings set it up: rates, failures, the mix mode and
// its menu, the sound-card autodetection and the device list.
#include <SDL.h>

#include <fstream>
#include <iterator>
#include <string>

#include "audio/engine/music_loader.h"
#include "audio/music_player.h"
#include "core/commands.h"
#include "tests/audio/output_fixture.h"

namespace {

const std::vector<uint8_t> kLongBuffer(4 * 20000, 0x10);

using AudioOutputTest = OutputFixture;

// Each code opens and then shuts the output down again, so the next InitAudioOutput reads the new
// code. A code of 0 is not among the known ones and opens 44100 Hz.
TEST_F(AudioOutputTest, SampleRateCodesOpenTheirRates) {
  struct Case {
    uint8_t code;
    int rate;
  };
  // 48 stands for 48110 Hz, not 48000; an unknown code takes the best rate.
  for (const Case& c : {Case{11, 11025}, Case{22, 22050}, Case{44, 44100}, Case{48, 48110}, Case{0, 44100}}) {
    Settings::settings.sampleRateCode = c.code;
    // int{} makes the failure message print the code as a number; a uint8_t on its own would be
    // streamed as a character.
    ASSERT_TRUE(AudioOutput::InitAudioOutput()) << int{c.code};
    EXPECT_EQ(AudioOutput::Driver()->Rate(), c.rate) << int{c.code};
    AudioOutput::ShutdownAudioOutput();
  }
}

// forceSoftwareMixing picks the driver: 1 opens "Windows Multimedia" and 0 opens "DirectSound".
// The second InitAudioOutput runs with no shutdown before it, so a second init must still follow
// the changed setting.
TEST_F(AudioOutputTest, OutputFollowsTheStoredFormatAndDriverKind) {
  Settings::settings.bitsPerSample = 8;
  Settings::settings.channels = 1;
  Settings::settings.forceSoftwareMixing = 1;
  ASSERT_TRUE(AudioOutput::InitAudioOutput());
  EXPECT_EQ(AudioOutput::Driver()->Bits(), 8);
  EXPECT_EQ(AudioOutput::Driver()->Channels(), 1);
  EXPECT_EQ(AudioOutput::Driver()->DriverName(), "Windows Multimedia");
  Settings::settings.forceSoftwareMixing = 0;
  ASSERT_TRUE(AudioOutput::InitAudioOutput());
  EXPECT_EQ(AudioOutput::Driver()->DriverName(), "DirectSound");
}

// When audio is disabled, no message is shown and no driver exists. A buffer handed to Play still
// completes at once, so anything waiting on that completion goes on.
TEST_F(AudioOutputTest, DisabledAudioOpensNothingAndCompletesAtOnce) {
  Settings::settings.audioDisabled = 1;
  EXPECT_FALSE(AudioOutput::StartAudioOutput());
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(AudioOutput::Driver(), nullptr);
  Play(kLongBuffer);
  EXPECT_EQ(completions.load(), 1);
  EXPECT_FALSE(MusicPlayer::CommandsEnabled());
}

TEST_F(AudioOutputTest, OutputThatCannotOpenSaysSoAndCompletesAtOnce) {
  // The environment is set back to the dummy driver before any expectation runs, because a failing
  // ASSERT returns early and would otherwise leave later tests with a driver that cannot open.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const bool started = AudioOutput::StartAudioOutput();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(started);
  const auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Audio Initialization Failed!  Audio will be disabled.");
  EXPECT_EQ(messages[0].caption, "");
  EXPECT_TRUE(console.Failed());
  Play(kLongBuffer);
  EXPECT_EQ(completions.load(), 1);
  EXPECT_FALSE(MusicPlayer::CommandsEnabled());
}

// Reads the settings file as raw bytes. An offset past the end, or a missing file, gives 0xFF,
// which matches none of the stored mix modes 0 to 2.
uint8_t StoredByte(size_t offset) {
  std::ifstream file(Settings::SettingsPath(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0xFF;
}

TEST_F(AudioOutputTest, MixModeChecksItsItemSavesItAndSilencesWhatItLeavesOut) {
  ASSERT_TRUE(AudioOutput::InitAudioOutput());
  HandDriven();
  struct Case {
    int mode;
    int stored;
    int item;
    bool console;
    bool player;
  };
  // Mode 7 is outside 0 to 2 and is handled like mode 2: it is stored as 2 and checks the "both"
  // item.
  const Case cases[] = {
      {0, 0, Command::MixN64Only, true, false},
      {1, 1, Command::MixCirroluxOnly, false, true},
      {2, 2, Command::MixBoth, true, true},
      {7, 2, Command::MixBoth, true, true},
  };
  for (const Case& c : cases) {
    AudioOutput::SetMixMode(c.mode);
    for (int item : {Command::MixN64Only, Command::MixCirroluxOnly, Command::MixBoth}) {
      EXPECT_EQ(ui.MenuChecked(item), item == c.item ? 1 : 0) << c.mode;
    }
    EXPECT_EQ(Settings::settings.mixMode, c.stored);
    // Byte 462 of the saved settings file holds the mix mode, so this checks that the setting was
    // written out and not only changed in memory.
    EXPECT_EQ(StoredByte(462), c.stored) << c.mode;
    EXPECT_EQ(AudioOutput::ConsoleAudioOn(), c.console);
    EXPECT_EQ(AudioOutput::PlayerAudioOn(), c.player);
    EXPECT_EQ(MusicPlayer::CommandsEnabled(), c.player);
    // Completions are counted per case; without the reset, an earlier case's completion would be
    // added in.
    completions = 0;
    Play(kLongBuffer);
    // Without console audio a buffer is done at once; with it, it plays.
    EXPECT_EQ(completions.load(), c.console ? 0 : 1) << c.mode;
    // Stops the console between cases so the buffer still playing does not carry into the next
    // mode.
    console.Stop();
  }
}

// The record starts from the lowest format, 8-bit mono at code 11 on device 0. Autodetection
// raises it to device 1, 16-bit, code 44 and stereo, and logs exactly one wait dialog and its
// close.
TEST_F(AudioOutputTest, AutodetectionPrefersANumberedDeviceAndTheBestFormat) {
  Settings::SettingsRecord record = Settings::DefaultSettings();
  record.audioDevice = 0;
  record.bitsPerSample = 8;
  record.sampleRateCode = 11;
  record.channels = 1;
  AudioOutput::AutodetectSoundCard(record);
  // SDL's dummy driver has one device of its own, behind the default.
  EXPECT_EQ(record.audioDevice, 1u);
  EXPECT_EQ(record.bitsPerSample, 16);
  EXPECT_EQ(record.sampleRateCode, 44);
  EXPECT_EQ(record.channels, 2);
  const auto log = ui.ProgressLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "wait:Audio Configuration|Autodetecting sound card capabilities.\nOne moment...");
  EXPECT_EQ(log[1], "close-wait");
}

TEST_F(AudioOutputTest, AutodetectionFallsBackWhenNothingOpens) {
  Settings::SettingsRecord record = Settings::DefaultSettings();
  record.audioDevice = 3;
  record.bitsPerSample = 8;
  record.sampleRateCode = 22;
  record.channels = 1;
  // No device opens under this driver, so the record falls back to device 0 with the 16-bit, 44,
  // stereo format, whatever it held before.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioOutput::AutodetectSoundCard(record);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(record.audioDevice, 0u);
  EXPECT_EQ(record.bitsPerSample, 16);
  EXPECT_EQ(record.sampleRateCode, 44);
  EXPECT_EQ(record.channels, 2);
}

// A driver with more devices than the dialog has room for.
class CrowdedDriver : public Sound::WaveOutDriver {
 public:
  // Reports 20 devices with ids 0 to 19, four more than the list keeps.
  void EnumerateDevices(const Sound::DeviceCallback& callback) override {
    for (int i = 0; i < 20; ++i) callback(i, "Device " + std::to_string(i));
  }
};

TEST_F(AudioOutputTest, DeviceListKeepsTheFirstSixteen) {
  CrowdedDriver crowded;
  // The list keeps the first kMaxAudioDevices entries in the order the driver reports them, with
  // ids and names unchanged.
  const auto devices = AudioOutput::EnumerateAudioDevices(crowded);
  ASSERT_EQ(devices.size(), AudioOutput::kMaxAudioDevices);
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].id, static_cast<int>(i));
    EXPECT_EQ(devices[i].name, "Device " + std::to_string(i));
  }
  // The first entry's name depends on the flag passed: true gives "Wave Mapper" and false gives
  // "Primary Sound Driver".
  EXPECT_EQ(AudioOutput::EnumerateAudioDevices(true).front().name, "Wave Mapper");
  EXPECT_EQ(AudioOutput::EnumerateAudioDevices(false).front().name, "Primary Sound Driver");
}

TEST_F(AudioOutputTest, ShutdownWhileABufferPlaysCompletesIt) {
  ASSERT_TRUE(AudioOutput::InitAudioOutput());
  HandDriven();
  Play(kLongBuffer);
  EXPECT_EQ(completions.load(), 0);
  // Shutting down completes the buffer still playing. After that, Play completes at once, which
  // takes the count to 2.
  AudioOutput::ShutdownAudioOutput();
  EXPECT_EQ(completions.load(), 1);
  Play(kLongBuffer);
  EXPECT_EQ(completions.load(), 2);
}

TEST_F(AudioOutputTest, EmulationStopSilencesTheConsoleWithoutACompletion) {
  ASSERT_TRUE(AudioOutput::InitAudioOutput());
  Sound::WaveOutDriver& driver = HandDriven();
  Play(kLongBuffer);
  AudioOutput::StopConsoleAudio();
  EXPECT_FALSE(console.Playing());
  // Renders 30000 frames read as 16-bit stereo. After the stop, every left sample must be silent,
  // and no completion is sent for the buffer that was cut off.
  for (const auto& frame : AudioTest::Frames16(AudioTest::Render(driver, 30000), 2)) {
    ASSERT_EQ(frame.left, 0);
  }
  EXPECT_EQ(completions.load(), 0);
}

TEST_F(AudioOutputTest, DeviceThatGoesAwayLeavesTheGameRunningSilently) {
  ASSERT_TRUE(AudioOutput::InitAudioOutput());
  Sound::WaveOutDriver& driver = HandDriven();
  Play(kLongBuffer);
  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = driver.Device().DeviceId();
  ASSERT_GE(SDL_PushEvent(&removed), 0);
  // The removal event is acted on while the driver mixes. After two MixAhead calls, the pending
  // buffer has completed, one message has been shown, and the console is marked failed.
  driver.MixAhead();
  driver.MixAhead();
  EXPECT_EQ(completions.load(), 1);
  const auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "The audio device is gone.  Audio will be disabled.");
  EXPECT_TRUE(console.Failed());
  EXPECT_FALSE(MusicPlayer::CommandsEnabled());
  Play(kLongBuffer);
  EXPECT_EQ(completions.load(), 2);
}

}  // namespace
