// The window scale's key file beside the settings record: what it keeps,
// what it refuses, and that the record stays exactly as it was.
#include "shell/window_scale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/support/test_support.h"

namespace {

// Reads the file back as bytes and turns them into a string, so the exact text can be compared,
// line endings included.
std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = TestSupport::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Points MORVAN_CONFIG_HOME at a temp directory for this process, so KeyFilePath and SettingsPath
// both resolve there. It also resets the global settings before and after each test, so no test
// sees another's record.
class WindowScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestSupport::TempDir("window_scale") + "/config";
    setenv("MORVAN_CONFIG_HOME", dir.c_str(), 1);
    Settings::settings = Settings::DefaultSettings();
  }
  void TearDown() override {
    unsetenv("MORVAN_CONFIG_HOME");
    Settings::settings = Settings::DefaultSettings();
  }
  // The directory is made first because an ofstream does not create one. The stream is a
  // temporary, so it is flushed and closed at the end of the statement, before Load reads the
  // file.
  void WriteKeyFile(const std::string& text) {
    std::filesystem::create_directories(dir);
    std::ofstream(WindowScale::KeyFilePath()) << text;
  }
  std::string dir;
};

TEST_F(WindowScaleTest, SurvivesARestartBesideAnUntouchedRecord) {
  // A record with something in every byte, reserved ones included.
  std::vector<uint8_t> record(sizeof(Settings::SettingsRecord));
  // Every byte gets a non-default value (i * 7 + 3), so any rewrite of the record by LoadSettings
  // or Save would show up in the comparisons below.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7 + 3);
  std::filesystem::create_directories(dir);
  TestSupport::WriteFile(Settings::SettingsPath(), record);
  Settings::LoadSettings();

  // The key file sits in the same directory as the settings record.
  EXPECT_EQ(WindowScale::KeyFilePath(), dir + "/window.conf");
  const WindowScale::Setting first = WindowScale::Load();
  EXPECT_EQ(first.factor, 2);  // nothing stored yet
  EXPECT_TRUE(first.integerScaling);
  // The braces give factor then integerScaling, in that order.
  ASSERT_TRUE(WindowScale::Save({3, false}));

  // The next start reads it back; the record is byte for byte as it was.
  const WindowScale::Setting again = WindowScale::Load();
  EXPECT_EQ(again.factor, 3);
  EXPECT_FALSE(again.integerScaling);
  EXPECT_EQ(TestSupport::ReadFile(Settings::SettingsPath()), record);
  // Loading the record again must leave the file untouched as well.
  Settings::LoadSettings();
  EXPECT_EQ(TestSupport::ReadFile(Settings::SettingsPath()), record);
}

TEST_F(WindowScaleTest, ValuesItCannotUseKeepTheirDefaults) {
  struct Case {
    const char* file;
    int factor;
    bool integerScaling;
    // Load joins several problems with a newline, and each one is prefixed with the key file's
    // path and ": ", as built below.
    std::vector<std::string> problems;  // one line each, after the file's name
  } cases[] = {
      {"scale=4\ninteger-scaling=false\n", 4, false, {}},
      {"  scale = 1 \r\ninteger-scaling=0\n", 1, false, {}},
      {"# only a comment\n\nsomething-else=9\n", 2, true, {}},
      {"scale=5\n", 2, true, {"scale \"5\" is not 1, 2, 3 or 4; using 2."}},
      {"scale=0\n", 2, true, {"scale \"0\" is not 1, 2, 3 or 4; using 2."}},
      {"scale=2x\ninteger-scaling=yes\n",
       2,
       true,
       {"scale \"2x\" is not 1, 2, 3 or 4; using 2.",
        "integer-scaling \"yes\" is not true or false; using true."}},
      {"scale=\n", 2, true, {"scale \"\" is not 1, 2, 3 or 4; using 2."}},
  };
  // Each case overwrites the same key file, since the stream truncates it, so no case leaks into
  // the next.
  for (const Case& c : cases) {
    WriteKeyFile(c.file);
    std::string problem;
    const WindowScale::Setting setting = WindowScale::Load(&problem);
    EXPECT_EQ(setting.factor, c.factor) << c.file;
    EXPECT_EQ(setting.integerScaling, c.integerScaling) << c.file;
    std::string expected;
    for (const std::string& line : c.problems) {
      if (!expected.empty()) expected += "\n";
      expected += WindowScale::KeyFilePath() + ": " + line;
    }
    EXPECT_EQ(problem, expected) << c.file;
  }
}

TEST_F(WindowScaleTest, WritingKeepsLinesItDoesNotKnow) {
  WriteKeyFile("# mine\nscale=1\nfuture-key=on\n");
  // The scale line is changed in place, the comment and the unknown key are kept, and
  // integer-scaling, which was absent, is added at the end.
  ASSERT_TRUE(WindowScale::Save({4, true}));
  EXPECT_EQ(Text(WindowScale::KeyFilePath()),
            "# mine\nscale=4\nfuture-key=on\ninteger-scaling=true\n");
}

TEST_F(WindowScaleTest, NowhereToWriteIsAFailure) {
  // A file where the settings directory should be.
  std::filesystem::create_directories(std::filesystem::path(dir).parent_path());
  // A plain file at the config directory's path, so the directory can never be made there; Load
  // then finds no key file and gives the default factor.
  std::ofstream(dir) << "not a directory";
  EXPECT_FALSE(WindowScale::Save({3, true}));
  EXPECT_EQ(WindowScale::Load().factor, 2);
}

}  // namespace
