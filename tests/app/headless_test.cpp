// The headless runner as scripts and tests use it: its exit statuses, the
// frame count, the screenshot and the statistics line.
#include "app/headless.h"

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "tests/support/test_support.h"
#include "video/png.h"

namespace {

using TestSupport::TestRom;

uint32_t resultWord = 0;
void ReadResult() { resultWord = Memory::PeekWord(0x80100000); }

TEST(Headless, ExitStatusesTellHowTheRunEnded) {
  const std::string dir = TestSupport::TempDir("headless_status");
  const std::string bad = dir + "/bad.z64";
  TestSupport::WriteFile(bad, {0x40, 0x12, 0x37, 0x80, 0, 0, 0, 0});
  struct Case {
    std::string rom;
    int status;
  } cases[] = {
      {TestRom("boot"), Headless::kComplete},
      {bad, Headless::kLoadFailed},
      {dir + "/missing.z64", Headless::kLoadFailed},
      {TestRom("store_fault"), Headless::kHostFault},
      {TestRom("unknown_opcode"), Headless::kReportPaused},
  };
  for (const Case& c : cases) {
    Headless::Options options;
    options.rom = c.rom;
    options.frames = 5;
    EXPECT_EQ(Headless::Run(options), c.status) << c.rom;
  }
}

TEST(Headless, FramesCountRetracesWithEachFrameFinished) {
  for (uint64_t frames : {1u, 10u}) {
    Headless::Options options;
    options.rom = TestRom("vi_count");
    options.frames = frames;
    options.inspect = ReadResult;
    resultWord = 0;
    ASSERT_EQ(Headless::Run(options), Headless::kComplete);
    EXPECT_EQ(resultWord, frames) << "retraces counted by the program's handler";
  }
}

TEST(Headless, ScreenshotShowsTheFrameBufferTheVideoRegistersPointAt) {
  const std::string path = TestSupport::TempDir("headless_picture") + "/picture.png";
  Headless::Options options;
  options.rom = TestRom("picture");
  options.frames = 3;
  options.screenshot = path;
  ASSERT_EQ(Headless::Run(options), Headless::kComplete);
  Png::Image image;
  ASSERT_TRUE(Png::Read(path, &image));
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 240);
  auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
  for (int y : {0, 1, 17, 239}) {
    for (int x : {0, 1, 2, 31, 100, 319}) {
      const uint32_t expected = widen(x & 31) << 16 | widen(y & 31) << 8 | widen((x + y) & 31);
      ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST(Headless, FrameBufferOutsideRdramGivesABlackPicture) {
  const std::string path = TestSupport::TempDir("headless_far") + "/far.png";
  Headless::Options options;
  options.rom = TestRom("far_picture");
  options.frames = 2;
  options.screenshot = path;
  ASSERT_EQ(Headless::Run(options), Headless::kComplete);
  Png::Image image;
  ASSERT_TRUE(Png::Read(path, &image));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  for (int y = 0; y < 480; y += 37) {
    for (int x = 0; x < 640; x += 41) ASSERT_EQ(image.At(x, y), 0u);
  }
}

TEST(Headless, StatsLineIsLast) {
  const std::string out = TestSupport::TempDir("headless_stats") + "/stdout.txt";
  FILE* file = std::fopen(out.c_str(), "w");
  ASSERT_NE(file, nullptr);
  Headless::Options options;
  options.rom = TestRom("counter");
  options.frames = 2;
  options.stats = true;
  options.out = file;
  const int status = Headless::Run(options);
  std::fclose(file);
  ASSERT_EQ(status, Headless::kComplete);
  const std::vector<uint8_t> bytes = TestSupport::ReadFile(out);
  const std::string text(bytes.begin(), bytes.end());
  unsigned long long instructions = 0;
  double seconds = 0, mips = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "instructions: %llu seconds: %lf mips: %lf", &instructions,
                        &seconds, &mips),
            3)
      << text;
  // Two retraces and the rest of the second frame: the run stops just
  // before the third retrace would come, at three retrace periods.
  EXPECT_EQ(instructions, 3 * 625000ull);
}

// SIGTERM (and SIGINT, SIGHUP) ends a run cleanly: the machine stops, no
// output is written, and the status says which signal it was.
TEST(Headless, ASignalEndsTheRunWithItsStatus) {
  const std::string dir = TestSupport::TempDir("headless_signal");
  int status = -1;
  std::thread runner([&] {
    Headless::Options options;
    options.rom = TestRom("counter");
    options.frames = 1000000000;  // runs until the signal
    options.screenshot = dir + "/never.png";
    status = Headless::Run(options);
  });
  // Once the machine has run a while, the signal comes (to this thread).
  while (!Machine::ThreadAlive() || Machine::Count() < 2000000) std::this_thread::yield();
  std::raise(SIGTERM);
  runner.join();
  EXPECT_EQ(status, Headless::kSignalled + SIGTERM);
  EXPECT_TRUE(TestSupport::ReadFile(dir + "/never.png").empty()) << "no output after a signal";
}

uint32_t LittleWord(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The console's audio, recorded through the sound engine's mixer: the WAV's
// rate follows what the program wrote to the audio registers (read back
// from the register log), its length is what the program played (within
// one loop buffer of the mixer), and its samples are the program's, left
// then right, at the mixer's level for two voices (half). Our own program
// runs everywhere; the external one when it is beside the project.
TEST(Headless, AudioOutRecordsTheMixersOutputAtTheProgramsRate) {
  struct Case {
    std::string rom;
    bool ours;
  };
  std::vector<Case> cases = {{TestRom("ai_stream"), true}};
  const std::string shared = TestSupport::SharedRomDir();
  if (!shared.empty()) cases.push_back({shared + "/SingleShotSTEREO16BIT.N64", false});
  const std::string dir = TestSupport::TempDir("headless_audio");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  constexpr int64_t kLoopBufferBytes = 32768;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rom);
    std::remove("mmio.log");
    Headless::Options options;
    options.rom = c.rom;
    options.frames = c.ours ? 5 : 60;
    options.logMmio = true;
    options.audioOut = dir + "/out.wav";
    ASSERT_EQ(Headless::Run(options), Headless::kComplete);

    uint32_t dacRate = 0;
    int64_t lengths = 0;
    const std::vector<uint8_t> logBytes = TestSupport::ReadFile(dir + "/mmio.log");
    std::istringstream log(std::string(logBytes.begin(), logBytes.end()));
    for (std::string line; std::getline(log, line);) {
      unsigned value;
      if (std::sscanf(line.c_str(), "%*s Write to AI_DACRATE_REG (%x)", &value) == 1 && value) {
        dacRate = value;
      }
      if (std::sscanf(line.c_str(), "%*s Write to AI_LEN_REG (%x)", &value) == 1) lengths += value;
    }
    ASSERT_NE(dacRate, 0u);
    ASSERT_GT(lengths, 0);

    const std::vector<uint8_t> wav = TestSupport::ReadFile(dir + "/out.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(LittleWord(wav, 24), 48681812 / dacRate + 1) << "sample rate";
    EXPECT_EQ(wav[22], 2) << "stereo";
    EXPECT_EQ(wav[34], 16) << "bits per sample";
    const int64_t data = LittleWord(wav, 40);
    ASSERT_EQ(static_cast<int64_t>(wav.size()), 44 + data);
    EXPECT_LE(std::abs(data - lengths), kLoopBufferBytes) << "recorded " << data << " of " << lengths;

    auto sample = [&wav](size_t frame, int channel) {
      const size_t at = 44 + 4 * frame + 2 * channel;
      return static_cast<int16_t>(wav[at] | wav[at + 1] << 8);
    };
    int loudest = 0;
    for (size_t frame = 0; frame < static_cast<size_t>(data / 4); ++frame) {
      loudest = std::max({loudest, std::abs(sample(frame, 0)), std::abs(sample(frame, 1))});
    }
    EXPECT_GT(loudest, 100) << "silent";
    if (c.ours) {
      // The first buffer's frame k is left 2k + 1, right 2k + 2: halved,
      // about k on both sides, the right one above the left, a frame or
      // two late from the mixer's interpolation.
      for (int k = 8; k < 240; k += 29) {
        EXPECT_NEAR(sample(k, 0), k, 3) << "left of frame " << k;
        EXPECT_NEAR(sample(k, 1) - sample(k, 0), 1, 1) << "right of frame " << k;
      }
    }
  }
}

}  // namespace
