// morvan's command line as a user and a CI script meet it: refusals with
// the usage text, a homebrew program run to its verdict, and outputs that
// cannot be written. Runs the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using TestSupport::TestRom;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Slurp(const std::string& path) {
  const std::vector<uint8_t> bytes = TestSupport::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = TestSupport::TempDir("cli"); }

  // Runs `morvan ARGS` in the test's directory through the shell, with
  // `redirect` after it (stdout to a file unless it says otherwise) and
  // `environment` (NAME=VALUE ...) before it.
  Result Morvan(const std::string& args, const std::string& redirect = "",
                const std::string& environment = "") {
    const std::string command = "cd " + Quoted(dir) + " && " + environment + " " +
                                Quoted(MORVAN_PATH) + " " + args +
                                " 2>stderr.txt" +
                                (redirect.empty() ? " >stdout.txt" : " " + redirect);
    const int raw = std::system(command.c_str());
    Result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = Slurp(dir + "/stdout.txt");
    result.err = Slurp(dir + "/stderr.txt");
    std::filesystem::remove(dir + "/stdout.txt");
    return result;
  }

  std::string dir;
};

// Numbers that are not plain whole numbers in range, a second ROM, and
// options that do not go together are refused with the usage text before
// anything runs (several of these used to run for ever).
TEST_F(CliTest, BadCommandLinesAreRefusedWithTheUsage) {
  const std::string rom = Quoted(TestRom("boot"));
  const char* const frames[] = {"-1", "18446744073709551616", "99999999999999999999999",
                                "4294967296", "1e3", "+5", " 5", "5 ", "0x10", ""};
  std::vector<std::string> lines;
  for (const char* n : frames) lines.push_back("--headless --frames " + Quoted(n) + " " + rom);
  lines.push_back("--headless --frames 1 " + rom + " " + Quoted(TestRom("picture")));
  lines.push_back("--headless --timeout-frames 5 " + rom);
  lines.push_back("--headless --until-r30 --frames 5 " + rom);
  lines.push_back("--headless --until-r30 --timeout-frames 0 " + rom);
  lines.push_back("--headless --frames 5 --screenshot-at 6:x.png " + rom);
  lines.push_back("--headless --frames 5 --screenshot-at 0:x.png " + rom);
  lines.push_back("--headless --frames 5 --screenshot-at 3 " + rom);
  lines.push_back("--headless --screenshot same.png --screenshot-at 1:same.png " + rom);
  lines.push_back("--headless --save-state same.mst --audio-out same.mst " + rom);
  lines.push_back("--headless --load-state " + rom);
  lines.push_back("--save-state x.mst " + rom);
  lines.push_back("--headless --frames");
  lines.push_back("--headless --bogus " + rom);
  lines.push_back("--headless");
  lines.push_back("--stats " + rom);
  lines.push_back("--rom-info " + rom + " " + rom);
  for (const std::string& line : lines) {
    const Result r = Morvan(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.err.find("Usage: morvan"), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(r.out, "") << line;
  }
}

// The way a homebrew project's CI runs its test program: the program's
// IS-Viewer text on standard output, its verdict (register 30) as the exit
// status, a short line about it on standard error.
TEST_F(CliTest, AHomebrewProgramRunsToItsVerdict) {
  Result r = Morvan("--headless --until-r30 --timeout-frames 600 " + Quoted(TestRom("homebrew")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "homebrew: 3 checks\n"
            "check 1 ok: 6 * 7 = 42\n"
            "check 2 ok: RDRAM keeps a word\n"
            "check 3 ok: 1 + 2 + ... + 100 = 5050\n"
            "all checks passed\n");
  EXPECT_EQ(r.err, "r30: FFFFFFFF (passed)\n");

  r = Morvan("--headless --until-r30 " + Quoted(TestRom("homebrew_fail")));
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.out, "homebrew: 2 checks\ncheck 1 ok\ncheck 2 failed: 2 + 2 = 5\n");
  EXPECT_EQ(r.err, "r30: 00000002 (failed)\n");

  r = Morvan("--headless --until-r30 --timeout-frames 2 " + Quoted(TestRom("boot")));
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "The program did not set r30 within 2 frames\n");
}

// What the game saved outlives the program: the test program counts its
// runs in SRAM, and each run of morvan, however short, leaves the count in
// the save file the next one reads.
TEST_F(CliTest, TheGamesSaveMemoryOutlivesTheProgram) {
  const std::string rom = Quoted(TestRom("sram"));
  for (int run = 1; run <= 2; ++run) {
    const Result r = Morvan("--headless --frames 2 --no-rdp-dump " + rom, ">stdout.txt",
                            "XDG_DATA_HOME=" + Quoted(dir + "/data"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> file =
        TestSupport::ReadFile(dir + "/data/project-morvane/saves/sram.sra");
    ASSERT_EQ(file.size(), 0x8000u);
    EXPECT_EQ(file[7], run) << "the count of runs, big-endian";
  }
}

// An image read through a pipe (as with <(cat game.z64)) is read to its
// end, however the pipe hands it over.
TEST_F(CliTest, AnImageThroughAPipeRuns) {
  const std::string command = "cd " + Quoted(dir) + " && cat " + Quoted(TestRom("homebrew")) +
                              " | " + Quoted(MORVAN_PATH) +
                              " --headless --until-r30 /dev/stdin >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << Slurp(dir + "/stderr.txt");
  EXPECT_NE(Slurp(dir + "/stdout.txt").find("all checks passed\n"), std::string::npos);

  const std::string info = "cd " + Quoted(dir) + " && cat " + Quoted(TestRom("homebrew")) + " | " +
                           Quoted(MORVAN_PATH) + " --rom-info /dev/stdin >stdout.txt 2>stderr.txt";
  const int rawInfo = std::system(info.c_str());
  ASSERT_TRUE(WIFEXITED(rawInfo));
  EXPECT_EQ(WEXITSTATUS(rawInfo), 0);
  EXPECT_NE(Slurp(dir + "/stdout.txt").find("ROM Name: MORVANE HOMEBREW    \n"), std::string::npos)
      << Slurp(dir + "/stdout.txt");
}

// A file too short to hold a header and the boot code is no image: refused
// before it runs, and its header is not printed as if it were one.
TEST_F(CliTest, AFileTooShortToBeAnImageIsRefused) {
  TestSupport::WriteFile(dir + "/magic.z64", {0x80, 0x37, 0x12, 0x40});
  Result r = Morvan("--headless --frames 1 magic.z64");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Not a valid ROM image!\n");
  r = Morvan("--rom-info magic.z64");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Not a valid ROM image!\n");
}

// Output that cannot be written never passes for success: the program's
// text, the statistics line, the header fields and the usage on a full
// disk, and a log that cannot be written because of a link in its place.
TEST_F(CliTest, OutputThatCannotBeWrittenFails) {
  const std::string homebrew = Quoted(TestRom("homebrew"));
  const std::string boot = Quoted(TestRom("boot"));
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"--headless --until-r30 " + homebrew, 5},
      {"--headless --frames 1 --stats " + boot, 5},
      {"--rom-info " + boot, 5},
      {"--help", 5},
  };
  for (const Case& c : cases) {
    const Result r = Morvan(c.args, ">/dev/full");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err, "") << c.args << ": said on stderr";
  }

  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  TestSupport::WriteFile(dir + "/victim", mine);
  std::filesystem::create_symlink("victim", dir + "/mmio.log");
  std::filesystem::create_symlink("victim", dir + "/RDP00000.DMP");
  const Result r = Morvan("--headless --frames 1 --log-mmio " + boot);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(TestSupport::ReadFile(dir + "/victim"), mine);
  EXPECT_NE(r.err.find("Unable to write mmio.log: it is a symbolic link"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/mmio.log"));
}

// A screenshot and a recording into places that cannot take them fail the
// run with a message naming the file; a typo in the ROM's name leaves an
// existing recording as it was.
TEST_F(CliTest, ScreenshotsAndRecordingsThatCannotBeWrittenFail) {
  const std::string picture = Quoted(TestRom("picture"));
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"--headless --frames 1 --screenshot missing/x.png " + picture,
       "Unable to write missing/x.png: No such file or directory\n"},
      {"--headless --frames 1 --screenshot . " + picture, "Unable to write .: Is a directory\n"},
      {"--headless --frames 1 --screenshot /dev/full " + picture,
       "Unable to write /dev/full: No space left on device\n"},
      {"--headless --frames 1 --audio-out /dev/full " + Quoted(TestRom("ai_stream")),
       "Unable to write /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    const Result r = Morvan(c.args);
    EXPECT_EQ(r.status, 5) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
  }

  const std::vector<uint8_t> wav = {'k', 'e', 'e', 'p'};
  TestSupport::WriteFile(dir + "/song.wav", wav);
  const Result r = Morvan("--headless --audio-out song.wav typo.z64");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(TestSupport::ReadFile(dir + "/song.wav"), wav);
}

}  // namespace
