#include "core/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using Settings::settings;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

std::vector<uint8_t> Bytes(const Settings::SettingsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof record);
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestSupport::TempDir("settings") + "/config";
    setenv("MORVAN_CONFIG_HOME", dir.c_str(), 1);
    settings = Settings::DefaultSettings();
  }
  void TearDown() override {
    unsetenv("MORVAN_CONFIG_HOME");
    settings = Settings::DefaultSettings();
  }
  std::string dir;
};

TEST_F(SettingsTest, DefaultsAtTheirOffsets) {
  const std::vector<uint8_t> bytes = Bytes(Settings::DefaultSettings());
  ASSERT_EQ(bytes.size(), 720u);
  EXPECT_EQ(bytes[0], 1);    // windowed
  EXPECT_EQ(bytes[1], 0);    // resizable
  EXPECT_EQ(bytes[8], 0);    // lockFrameRate
  EXPECT_EQ(bytes[11], 0);   // lastRomDirectory empty
  EXPECT_EQ(bytes[284], 16); // registers window left
  EXPECT_EQ(bytes[288], 16);
  EXPECT_EQ(bytes[300], 32); // memory window left
  // Controller 1 on the keyboard, 2-4 off.
  EXPECT_EQ(bytes[308], 1);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(bytes[308 + 4 + i], 1);
  const uint8_t codes[14] = {0x9D, 0x36, 0x35, 0x1A, 0x1B, 0x1C, 0x17,
                             0x24, 0x26, 0x25, 0xC8, 0xCB, 0xCD, 0xD0};
  EXPECT_EQ(std::memcmp(&bytes[308 + 18], codes, 14), 0);
  EXPECT_EQ(bytes[308 + 32], 5);
  for (int i = 342; i < 444; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // Audio fallbacks and mixing.
  EXPECT_EQ(bytes[448], 0);
  EXPECT_EQ(bytes[452], 1);
  EXPECT_EQ(bytes[454], 16);
  EXPECT_EQ(bytes[455], 44);
  EXPECT_EQ(bytes[456], 2);
  EXPECT_EQ(bytes[457], 1);
  EXPECT_EQ(bytes[458], 1);
  EXPECT_EQ(bytes[459], 1);
  EXPECT_EQ(bytes[462], 2);
}

TEST_F(SettingsTest, FirstRunStoresTheDefaults) {
  settings.showFps = 1;  // whatever the process held is replaced
  Settings::LoadSettings();
  EXPECT_EQ(Bytes(settings), Bytes(Settings::DefaultSettings()));
  EXPECT_EQ(ReadFile(dir + "/Config"), Bytes(Settings::DefaultSettings()));
  EXPECT_EQ(Settings::SettingsPath(), dir + "/Config");
}

TEST_F(SettingsTest, RoundTripKeepsEveryByteAndReplacesTheFileWhole) {
  Settings::LoadSettings();
  std::vector<uint8_t> stored = Bytes(Settings::DefaultSettings());
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 13 + 1);
  WriteFile(dir + "/Config", stored);
  Settings::LoadSettings();
  EXPECT_EQ(Bytes(settings), stored);  // reserved bytes too

  settings.windowed = 0;
  std::strcpy(settings.lastRomDirectory, "/roms/");
  ASSERT_TRUE(Settings::SaveSettings());
  const std::vector<uint8_t> saved = ReadFile(dir + "/Config");
  EXPECT_EQ(saved, Bytes(settings));
  EXPECT_EQ(saved[3], stored[3]);  // a reserved byte as it was read
  // Nothing but the record is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(SettingsTest, ShortFileOverwritesOnlyWhatItHas) {
  settings.channels = 1;  // held by the process before the load
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/Config", {0, 1, 0, 0, 7});
  Settings::LoadSettings();
  EXPECT_EQ(settings.windowed, 0);
  EXPECT_EQ(settings.resizable, 1);
  EXPECT_EQ(settings.videoDriver, 7u);
  EXPECT_EQ(settings.channels, 1);  // kept
  EXPECT_EQ(settings.mixMode, 2);
  // The completed record is stored.
  EXPECT_EQ(ReadFile(dir + "/Config"), Bytes(settings));
}

// A record of any other size is not silently taken and written over: the
// file is kept as Config.bad first, a short one (a write cut off) is read
// as far as it goes, anything else gives the defaults, and a warning says
// what happened.
TEST_F(SettingsTest, ARecordOfAnotherSizeIsKeptAsConfigBadBeforeAnythingIsStored) {
  std::vector<uint8_t> pattern(720);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 13 + 1);
  std::vector<uint8_t> noise(100 * 1024);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> stored;
    size_t taken;  // leading bytes of the file that are read
  } cases[] = {
      {"empty", {}, 0},
      {"one byte", {0}, 1},
      {"719 bytes", std::vector<uint8_t>(pattern.begin(), pattern.end() - 1), 719},
      {"721 bytes", [&] { auto v = pattern; v.push_back(7); return v; }(), 0},
      {"100 KB of noise", noise, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/Config", c.stored);
    settings = Settings::DefaultSettings();
    const std::string warning = Settings::LoadSettings();

    std::vector<uint8_t> expected = Bytes(Settings::DefaultSettings());
    std::copy(c.stored.begin(), c.stored.begin() + c.taken, expected.begin());
    EXPECT_EQ(Bytes(settings), expected);
    EXPECT_EQ(ReadFile(dir + "/Config.bad"), c.stored) << "the file as it was";
    EXPECT_EQ(ReadFile(dir + "/Config"), expected) << "the record as taken";
    EXPECT_NE(warning.find(dir + "/Config.bad"), std::string::npos) << warning;
  }
}

TEST_F(SettingsTest, SomethingThatIsNoFileIsLeftAloneAndTheDefaultsUsed) {
  std::filesystem::create_directories(dir + "/Config");
  settings.showFps = 1;
  const std::string warning = Settings::LoadSettings();
  EXPECT_EQ(Bytes(settings), Bytes(Settings::DefaultSettings()));
  EXPECT_NE(warning.find("directory"), std::string::npos) << warning;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/Config"));
  EXPECT_FALSE(Settings::SaveSettings()) << "never written into a directory";
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/Config"));
}

// A record kept elsewhere (a dotfiles repository) and linked in stays
// linked: it is read through the link and written through it.
TEST_F(SettingsTest, ALinkedRecordIsWrittenThroughToItsTarget) {
  const std::string elsewhere = TestSupport::TempDir("settings_elsewhere");
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> stored = Bytes(Settings::DefaultSettings());
  stored[9] = 1;  // showFps
  WriteFile(elsewhere + "/Config", stored);
  std::filesystem::create_symlink(elsewhere + "/Config", dir + "/Config");
  EXPECT_EQ(Settings::LoadSettings(), "");
  EXPECT_EQ(settings.showFps, 1);
  settings.lockFrameRate = 1;
  ASSERT_TRUE(Settings::SaveSettings());
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/Config"));
  EXPECT_EQ(ReadFile(elsewhere + "/Config"), Bytes(settings));

  // A link to a record not there yet: the first run's defaults go there.
  std::filesystem::remove(elsewhere + "/Config");
  settings.showFps = 1;
  EXPECT_EQ(Settings::LoadSettings(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/Config"));
  EXPECT_EQ(ReadFile(elsewhere + "/Config"), Bytes(Settings::DefaultSettings()));
}

TEST_F(SettingsTest, ChosenDirectoryKeepsItsSlash) {
  Settings::RememberDirectory(settings.lastRomDirectory, "/home/me/roms/game.z64");
  EXPECT_STREQ(settings.lastRomDirectory, "/home/me/roms/");
  EXPECT_EQ(ReadFile(dir + "/Config"), Bytes(settings));
  Settings::RememberDirectory(settings.lastRomDirectory, "game.z64");
  EXPECT_STREQ(settings.lastRomDirectory, "/home/me/roms/");
  Settings::RememberDirectory(settings.lastRomDirectory, "/" + std::string(300, 'x') + "/a.z64");
  EXPECT_STREQ(settings.lastRomDirectory, "/home/me/roms/");
}

TEST(SettingsPathTest, XdgConfigHome) {
  unsetenv("MORVAN_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
  EXPECT_EQ(Settings::SettingsPath(), "/tmp/xdg-config/project-morvane/0.4a.18/Config");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(Settings::SettingsPath(), "/home/someone/.config/project-morvane/0.4a.18/Config");
}

}  // namespace
