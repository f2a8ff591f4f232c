#include "core/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
