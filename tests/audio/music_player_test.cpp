// The music player's commands and menu states on the settings-driven
// output.
#include <random>
#include <string>

#include "audio/engine/music_loader.h"
#include "audio/music_player.h"
#include "core/commands.h"
#include "tests/audio/output_fixture.h"

namespace {

using Sound::MusicKind;

// Starts the output and writes two files: a one-second stereo 16-bit WAVE under an .mp3 name, and
// a 16-row module.
class MusicPlayerTest : public OutputFixture {
 protected:
  void SetUp() override {
    OutputFixture::SetUp();
    // Every test here needs working output, so a failed start stops the test at once.
    ASSERT_TRUE(AudioOutput::InitAudioOutput());
    // 4 * 22050 bytes are 22050 stereo 16-bit frames. The byte pattern i * 37 only needs to be
    // non-silent.
    std::vector<uint8_t> pcm(4 * 22050);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 37);
    wavePath = AudioTest::WriteFile("tune.mp3", AudioTest::WaveImage(2, 22050, 16, pcm));
    modPath = AudioTest::WriteFile("tune.mod", AudioTest::ModImage(16));
  }

  // -1 never touched, 0 greyed, 1 enabled: Open, Play, Pause, Stop.
  std::vector<int> Menu() {
    return {ui.MenuEnabled(Command::CirroluxOpen), ui.MenuEnabled(Command::CirroluxPlay),
            ui.MenuEnabled(Command::CirroluxPause), ui.MenuEnabled(Command::CirroluxStop)};
  }

  std::string wavePath;
  std::string modPath;
};

// While playing, Open, Pause and Stop are on and Play is greyed. A good open raises no message.
TEST_F(MusicPlayerTest, WaveNamedMp3PlaysAsWave) {
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(wavePath));
  EXPECT_EQ(MusicPlayer::LoadedKind(), MusicKind::Wav);
  EXPECT_TRUE(MusicPlayer::Playing());
  EXPECT_EQ(Menu(), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_TRUE(ui.Messages().empty());
}

// Each case first opens the WAVE, then a file that fails. Afterwards nothing is loaded, so the
// failure also drops what was playing before.
TEST_F(MusicPlayerTest, FilesThatCannotPlayGetTheirMessage) {
  std::mt19937 random(99);
  std::vector<uint8_t> noise(5000);
  // Masking to 7 bits keeps the noise free of the 0xFF MPEG sync byte.
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random() & 0x7F);
  std::vector<uint8_t> shortIt(200, 0x11);
  // copy_n takes only the four signature characters, not the terminator.
  std::copy_n("IMPM", 4, shortIt.begin());
  struct Case {
    std::string path;
    const char* text;
  };
  const Case cases[] = {
      {AudioTest::TempDir() + "/missing.mod", "File not found!"},
      {AudioTest::WriteFile("noise.s3m", noise), "Unknown file type!"},
      {AudioTest::WriteFile("short.it", shortIt), "File is damaged or incomplete!"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    // Whatever played before is freed first.
    ASSERT_TRUE(MusicPlayer::OpenMusicFile(wavePath));
    EXPECT_FALSE(MusicPlayer::OpenMusicFile(c.path)) << c.path;
    const auto messages = ui.Messages();
    // Exactly one message per failure, with the player's caption and the main window as owner.
    ASSERT_EQ(messages.size(), 1u) << c.path;
    EXPECT_EQ(messages[0].text, c.text);
    EXPECT_EQ(messages[0].caption, "Cirrolux Error");
    EXPECT_EQ(messages[0].owner, MessageOwner::MainWindow);
    EXPECT_EQ(MusicPlayer::LoadedKind(), MusicKind::None);
    EXPECT_FALSE(MusicPlayer::Playing());
  }
}

TEST_F(MusicPlayerTest, SecondFileReplacesTheFirst) {
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(wavePath));
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(modPath));
  EXPECT_EQ(MusicPlayer::LoadedKind(), MusicKind::Mod);
  // One stream object: the caller's voices, one stream, eight more.
  auto* driver = dynamic_cast<Sound::WaveOutDriver*>(AudioOutput::Driver());
  ASSERT_NE(driver, nullptr);
  // A single stream voice in the count shows the WAVE's stream was released, not kept beside the
  // module's.
  EXPECT_EQ(driver->MixingVoiceCount(), 4 + 1 + 8);
}

TEST_F(MusicPlayerTest, ConsoleOnlyMixModeFreesThePlayerAndGreysItsMenu) {
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(modPath));
  // Mode 0 unloads the file, greys all four items and makes later opens fail.
  AudioOutput::SetMixMode(0);
  EXPECT_EQ(MusicPlayer::LoadedKind(), MusicKind::None);
  EXPECT_EQ(Menu(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(MusicPlayer::OpenMusicFile(modPath));
  AudioOutput::SetMixMode(2);
  // Mode 2 enables Open again, while Play stays greyed until a file is loaded.
  EXPECT_EQ(Menu(), (std::vector<int>{1, 0, 0, 0}));
  // With only the player sounding, a loaded file keeps playing.
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(modPath));
  AudioOutput::SetMixMode(1);
  EXPECT_TRUE(MusicPlayer::Playing());
  EXPECT_EQ(Menu(), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(MusicPlayerTest, PauseStopAndPlay) {
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(wavePath));
  MusicPlayer::TogglePause();
  EXPECT_TRUE(MusicPlayer::Paused());
  EXPECT_FALSE(MusicPlayer::Playing());
  EXPECT_EQ(ui.MenuChecked(Command::CirroluxPause), 1);
  MusicPlayer::TogglePause();
  EXPECT_TRUE(MusicPlayer::Playing());
  EXPECT_EQ(ui.MenuChecked(Command::CirroluxPause), 0);
  // Pausing again lets the test see Stop clear a pause that is set.
  MusicPlayer::TogglePause();
  // Stop clears the pause; only Play leads on.
  MusicPlayer::Stop();
  EXPECT_FALSE(MusicPlayer::Playing());
  EXPECT_FALSE(MusicPlayer::Paused());
  EXPECT_EQ(ui.MenuChecked(Command::CirroluxPause), 0);
  // After Stop only Open and Play are on.
  EXPECT_EQ(Menu(), (std::vector<int>{1, 1, 0, 0}));
  MusicPlayer::Play();
  EXPECT_TRUE(MusicPlayer::Playing());
  EXPECT_EQ(Menu(), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(MusicPlayerTest, CommandsDoNothingWithoutWorkingAudio) {
  AudioOutput::ShutdownAudioOutput();
  // With audio disabled in settings, InitAudioOutput must fail. Every command then leaves menus
  // untouched (-1) and raises no message.
  Settings::settings.audioDisabled = 1;
  ASSERT_FALSE(AudioOutput::InitAudioOutput());
  ui.Clear();
  EXPECT_FALSE(MusicPlayer::OpenMusicFile(wavePath));
  MusicPlayer::Play();
  MusicPlayer::TogglePause();
  MusicPlayer::Stop();
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(Menu(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(MusicPlayer::LoadedKind(), MusicKind::None);
}

TEST_F(MusicPlayerTest, ModulePlaysThroughTheMixerToItsEnd) {
  // The driver's own passes are stopped, so Render alone decides how far the module plays.
  Sound::WaveOutDriver& driver = HandDriven();
  ASSERT_TRUE(MusicPlayer::OpenMusicFile(modPath));
  // 16 rows of 0.12 s, and a little more.
  const auto bytes = AudioTest::Render(driver, 44100 * 2 + 9000);
  std::vector<int16_t> left;
  for (const auto& frame : AudioTest::Frames16(bytes, 2)) left.push_back(static_cast<int16_t>(frame.left));
  // Only the first second of the left channel is measured, while the module still sounds.
  EXPECT_GT(AudioTest::Rms(left.data(), 44100), 200.0);
  EXPECT_TRUE(MusicPlayer::Finished());
  // Play starts it over.
  MusicPlayer::Play();
  EXPECT_FALSE(MusicPlayer::Finished());
  EXPECT_TRUE(MusicPlayer::Playing());
}

}  // namespace
