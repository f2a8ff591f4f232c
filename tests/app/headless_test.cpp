// The headless runner as scripts and tests use it: its exit statuses, the
// frame count, the screenshot and the statistics line.
#include "app/headless.h"

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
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
    bool untilR30;
  } cases[] = {
      {TestRom("boot"), Headless::kComplete, false},
      {bad, Headless::kLoadFailed, false},
      {dir + "/missing.z64", Headless::kLoadFailed, false},
      {TestRom("store_fault"), Headless::kHostFault, false},
      {TestRom("unknown_opcode"), Headless::kReportPaused, false},
      {TestRom("homebrew"), Headless::kComplete, true},
      {TestRom("homebrew_fail"), Headless::kTestFailed, true},
      {TestRom("boot"), Headless::kTimedOut, true},
  };
  for (const Case& c : cases) {
    Headless::Options options;
    options.rom = c.rom;
    options.frames = 5;
    options.untilR30 = c.untilR30;
    options.out = std::tmpfile();
    EXPECT_EQ(Headless::Run(options), c.status) << c.rom;
    std::fclose(options.out);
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

std::string ReadAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// What a homebrew program prints through the IS-Viewer reaches the run's
// output as it comes, and its verdict in register 30 ends the run and
// decides its status: -1 passes, anything else fails, and a program that
// never says times out.
TEST(HeadlessCi, TheProgramsTextAndItsR30VerdictReachTheRun) {
  struct Case {
    std::string rom;
    uint64_t frames;
    int status;
    std::string text;
  } cases[] = {
      {"homebrew", Headless::kDefaultTimeoutFrames, Headless::kComplete,
       "homebrew: 3 checks\n"
       "check 1 ok: 6 * 7 = 42\n"
       "check 2 ok: RDRAM keeps a word\n"
       "check 3 ok: 1 + 2 + ... + 100 = 5050\n"
       "all checks passed\n"},
      {"homebrew_fail", Headless::kDefaultTimeoutFrames, Headless::kTestFailed,
       "homebrew: 2 checks\ncheck 1 ok\ncheck 2 failed: 2 + 2 = 5\n"},
      {"boot", 3, Headless::kTimedOut, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rom);
    Headless::Options options;
    options.rom = TestRom(c.rom);
    options.untilR30 = true;
    options.frames = c.frames;
    options.stats = true;
    options.out = std::tmpfile();
    ASSERT_NE(options.out, nullptr);
    EXPECT_EQ(Headless::Run(options), c.status);
    const std::string out = ReadAll(options.out);
    std::fclose(options.out);
    EXPECT_EQ(out.substr(0, out.find("instructions:")), c.text);
    unsigned long long instructions = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("instructions:"), "instructions: %llu",
                          &instructions), 1);
    if (c.status == Headless::kTimedOut) {
      EXPECT_EQ(instructions, (c.frames + 1) * 625000ull);
    } else {
      // The verdict ends the run at the first look at the register after
      // it (the program's idle loop may move time on to its next event).
      EXPECT_LE(instructions, 625000ull) << "ends long before its time is up";
    }
  }
}

// Requested outputs that cannot be written fail the run, whatever the
// reason, and a file of the same name is never touched by a run that
// failed: outputs are put in place only at the end of a run that reached
// it.
TEST(HeadlessOutputs, AnOutputThatCannotBeWrittenFailsTheRun) {
  const std::string dir = TestSupport::TempDir("headless_outputs");
  struct Case {
    const char* what;
    void (*set)(Headless::Options*, const std::string& dir);
  } cases[] = {
      {"a screenshot into a missing directory",
       [](Headless::Options* o, const std::string& d) {
         o->screenshot = d + "/no/such/dir/x.png";
       }},
      {"a screenshot onto a directory",
       [](Headless::Options* o, const std::string& d) { o->screenshot = d; }},
      {"a screenshot onto a full disk",
       [](Headless::Options* o, const std::string&) { o->screenshot = "/dev/full"; }},
      {"a picture at a frame onto a full disk",
       [](Headless::Options* o, const std::string&) {
         o->captures = {{1, "/dev/full"}};
       }},
      {"a recording into a missing directory",
       [](Headless::Options* o, const std::string& d) { o->audioOut = d + "/no/dir/x.wav"; }},
      {"a recording onto a full disk",
       [](Headless::Options* o, const std::string&) { o->audioOut = "/dev/full"; }},
      {"a state into a missing directory",
       [](Headless::Options* o, const std::string& d) { o->saveState = d + "/no/dir/x.mst"; }},
      {"a state onto a full disk",
       [](Headless::Options* o, const std::string&) { o->saveState = "/dev/full"; }},
  };
  for (const Case& c : cases) {
    Headless::Options options;
    options.rom = TestRom("ai_stream");
    options.frames = 2;
    options.rdpDump = false;
    c.set(&options, dir);
    EXPECT_EQ(Headless::Run(options), Headless::kOutputFailed) << c.what;
  }
}

TEST(HeadlessOutputs, ARunThatFailsLeavesExistingFilesAsTheyWere) {
  const std::string dir = TestSupport::TempDir("headless_keep");
  const std::vector<uint8_t> wav = {'m', 'y', ' ', 'w', 'a', 'v'};
  const std::vector<uint8_t> png = {'m', 'y', ' ', 'p', 'n', 'g'};
  struct Case {
    std::string rom;
    int status;
  } cases[] = {
      {dir + "/typo.z64", Headless::kLoadFailed},  // fails before it starts
      {TestRom("store_fault"), Headless::kHostFault},
      {TestRom("unknown_opcode"), Headless::kReportPaused},
  };
  for (const Case& c : cases) {
    TestSupport::WriteFile(dir + "/keep.wav", wav);
    TestSupport::WriteFile(dir + "/keep.png", png);
    Headless::Options options;
    options.rom = c.rom;
    options.frames = 3;
    options.audioOut = dir + "/keep.wav";
    options.screenshot = dir + "/keep.png";
    options.captures = {{1, dir + "/first.png"}};
    options.saveState = dir + "/end.mst";
    EXPECT_EQ(Headless::Run(options), c.status) << c.rom;
    EXPECT_EQ(TestSupport::ReadFile(dir + "/keep.wav"), wav) << c.rom;
    EXPECT_EQ(TestSupport::ReadFile(dir + "/keep.png"), png) << c.rom;
    // Nothing else is left behind: no half-written file, no temporary one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << c.rom;
  }
}

// A run in which the program plays nothing still leaves a WAV file any
// player takes: a header with a real rate and no samples.
TEST(HeadlessOutputs, ARunWithoutSoundWritesAValidWav) {
  const std::string path = TestSupport::TempDir("headless_silent") + "/silent.wav";
  Headless::Options options;
  options.rom = TestRom("boot");
  options.frames = 2;
  options.audioOut = path;
  ASSERT_EQ(Headless::Run(options), Headless::kComplete);
  const std::vector<uint8_t> wav = TestSupport::ReadFile(path);
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(LittleWord(wav, 4), 36u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  const uint32_t rate = LittleWord(wav, 24);
  EXPECT_GE(rate, 8000u);
  EXPECT_EQ(LittleWord(wav, 28), rate * 4) << "bytes per second";
  EXPECT_EQ(wav[32], 4) << "bytes per frame";
  EXPECT_EQ(LittleWord(wav, 40), 0u) << "no samples";
}

// mmio.log asked for with --log-mmio is a requested output: when it cannot
// be written (here a link in its place, which is never followed) the run
// fails, and the file the link points at is untouched.
TEST(HeadlessOutputs, ALogThatCannotBeWrittenFailsTheRun) {
  const std::string dir = TestSupport::TempDir("headless_log");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  TestSupport::WriteFile("victim", mine);
  std::filesystem::create_symlink("victim", "mmio.log");
  Headless::Options options;
  options.rom = TestRom("boot");
  options.frames = 1;
  options.logMmio = true;
  const int status = Headless::Run(options);
  std::filesystem::current_path(previous);
  EXPECT_EQ(status, Headless::kOutputFailed);
  EXPECT_EQ(TestSupport::ReadFile(dir + "/victim"), mine);
}

// A picture at the end of frame N is the picture a run of N frames ends
// with; the demo moves, so the frames differ.
TEST(HeadlessPictures, APictureAtAFrameIsThatFramesPicture) {
  const std::string dir = TestSupport::TempDir("headless_frames");
  Headless::Options during;
  during.rom = TestRom("demo");
  during.frames = 4;
  during.captures = {{3, dir + "/at3.png"}, {1, dir + "/at1.png"}};
  ASSERT_EQ(Headless::Run(during), Headless::kComplete);
  Png::Image previous;
  for (uint64_t frame : {1u, 3u}) {
    Headless::Options alone;
    alone.rom = TestRom("demo");
    alone.frames = frame;
    alone.screenshot = dir + "/end" + std::to_string(frame) + ".png";
    ASSERT_EQ(Headless::Run(alone), Headless::kComplete);
    Png::Image at, end;
    ASSERT_TRUE(Png::Read(dir + "/at" + std::to_string(frame) + ".png", &at));
    ASSERT_TRUE(Png::Read(alone.screenshot, &end));
    EXPECT_EQ(at.pixels, end.pixels) << "frame " << frame;
    EXPECT_NE(at.pixels, previous.pixels) << "frame " << frame << " is not the one before";
    previous = at;
  }
}

// The final picture compared with a reference: equal passes, a few pixels
// off fail with their own status, and a reference that cannot be read is
// refused before the run.
TEST(HeadlessPictures, CompareFailsWhenThePictureDiffers) {
  const std::string dir = TestSupport::TempDir("headless_compare");
  Headless::Options options;
  options.rom = TestRom("picture");
  options.frames = 2;
  options.screenshot = dir + "/reference.png";
  ASSERT_EQ(Headless::Run(options), Headless::kComplete);
  Png::Image reference;
  ASSERT_TRUE(Png::Read(options.screenshot, &reference));
  Png::Image off = reference;
  for (int i = 0; i < 5; ++i) off.pixels[static_cast<size_t>(i) * 1000] ^= 0x010000;
  ASSERT_TRUE(Png::Write(dir + "/off.png", off));

  struct Case {
    std::string reference;
    int status;
  } cases[] = {
      {dir + "/reference.png", Headless::kComplete},
      {dir + "/off.png", Headless::kPictureDiffers},
      {dir + "/missing.png", Headless::kLoadFailed},
  };
  for (const Case& c : cases) {
    Headless::Options compare;
    compare.rom = TestRom("picture");
    compare.frames = 2;
    compare.compare = c.reference;
    EXPECT_EQ(Headless::Run(compare), c.status) << c.reference;
  }
}

// A run from a state goes on where the state's run stopped: its frames are
// counted from the state, and it ends on the machine the whole run would
// have ended on. A state that cannot be used fails the run before anything
// runs; its ROM's boot never stands in for it.
TEST(HeadlessStates, ARunFromAStateGoesOnWhereTheStateWasSaved) {
  const std::string dir = TestSupport::TempDir("headless_states");
  auto run = [&](const std::string& rom, uint64_t frames, const std::string& load,
                 const std::string& save, const std::string& picture) {
    Headless::Options options;
    options.rom = TestRom(rom);
    options.frames = frames;
    options.loadState = load;
    options.saveState = save;
    options.screenshot = picture;
    options.inspect = ReadResult;
    resultWord = 0;
    return Headless::Run(options);
  };

  // vi_count counts the retraces its handler saw: 3 before the state, 2 after.
  ASSERT_EQ(run("vi_count", 3, "", dir + "/vi3.mst", ""), Headless::kComplete);
  EXPECT_EQ(resultWord, 3u);
  ASSERT_EQ(run("vi_count", 2, dir + "/vi3.mst", "", ""), Headless::kComplete);
  EXPECT_EQ(resultWord, 5u);

  // The demo moves every frame: two frames after a state saved at frame 3
  // are frame 5 of a run from the boot, and so is the state saved then.
  ASSERT_EQ(run("demo", 3, "", dir + "/demo3.mst", dir + "/demo3.png"), Headless::kComplete);
  ASSERT_EQ(run("demo", 2, dir + "/demo3.mst", dir + "/after.mst", dir + "/after.png"),
            Headless::kComplete);
  ASSERT_EQ(run("demo", 5, "", dir + "/whole.mst", dir + "/whole.png"), Headless::kComplete);
  Png::Image at3, after, whole;
  ASSERT_TRUE(Png::Read(dir + "/demo3.png", &at3));
  ASSERT_TRUE(Png::Read(dir + "/after.png", &after));
  ASSERT_TRUE(Png::Read(dir + "/whole.png", &whole));
  EXPECT_EQ(after.pixels, whole.pixels);
  EXPECT_NE(after.pixels, at3.pixels) << "the run from the state did not move on";
  EXPECT_EQ(TestSupport::ReadFile(dir + "/after.mst"), TestSupport::ReadFile(dir + "/whole.mst"));
  // No frames: nothing runs, and the state written is the one loaded.
  ASSERT_EQ(run("demo", 0, dir + "/demo3.mst", dir + "/same.mst", ""), Headless::kComplete);
  EXPECT_EQ(TestSupport::ReadFile(dir + "/same.mst"), TestSupport::ReadFile(dir + "/demo3.mst"));

  // Refused: a file that is not there, one that is no state, a state of
  // another ROM. Nothing is written.
  TestSupport::WriteFile(dir + "/junk.mst", std::vector<uint8_t>(200, 0x5A));
  for (const std::string& state :
       {dir + "/missing.mst", dir + "/junk.mst", dir + "/vi3.mst"}) {
    EXPECT_EQ(run("demo", 2, state, dir + "/never.mst", dir + "/never.png"),
              Headless::kLoadFailed)
        << state;
    EXPECT_FALSE(std::filesystem::exists(dir + "/never.mst")) << state;
    EXPECT_FALSE(std::filesystem::exists(dir + "/never.png")) << state;
  }
}

}  // namespace
