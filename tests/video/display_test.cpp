#include "video/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "hw/vi.h"
#include "input/controllers.h"
#include "platform/user_interface.h"
#include "core/settings.h"
#include "tests/support/test_support.h"
#include "video/converters.h"
#include "video/frame_limiter.h"
#include "video/presentation.h"

namespace {

// A back-end in memory that records what PresentFrame asked of it.
struct FakeBackEnd {
  std::vector<uint8_t> pixels;
  std::vector<std::string> calls;
};
FakeBackEnd fake;

void UseFake(int width, int height, int depth, int pitch, bool gdi) {
  fake.pixels.assign(static_cast<size_t>(pitch) * height, 0xEE);
  fake.calls.clear();
  Video::backEnd = {[] { fake.calls.push_back("present"); },
                    [] {
                      fake.calls.push_back("clear");
                      std::fill(fake.pixels.begin(), fake.pixels.end(), 0);
                    },
                    []() -> uint8_t* {
                      fake.calls.push_back("lock");
                      return fake.pixels.data();
                    },
                    [] { fake.calls.push_back("unlock"); }};
  Video::surface = {width, height, depth, pitch, gdi};
}

uint16_t Pixel16(int pitch, int x, int y) {
  uint16_t p;
  std::memcpy(&p, fake.pixels.data() + y * pitch + 2 * x, 2);
  return p;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::FreshMemory();
    Video::display.depth.store(16);
    Video::display.modeWidth.store(320);
    Video::display.modeHeight.store(240);
    Video::display.blank.store(false);
    Video::display.origin.store(0x00100000);
    Video::display.pixelFormat.store(0);
    Video::display.lastFrameTime.store(0);
    Settings::settings = Settings::DefaultSettings();
  }
  void TearDown() override {
    Video::backEnd = {};
    Video::surface = {};
    Video::displayHooks = {};
    Settings::settings = Settings::DefaultSettings();
  }
};

TEST_F(DisplayTest, NothingIsPresentedWithoutAPictureOrABackEnd) {
  // No back-end open, as in a run without a window: nothing happens.
  Video::Output().PresentFrame();

  UseFake(320, 240, 16, 640, true);
  Video::display.depth.store(8);
  Settings::SetFlag(Settings::settings.lockFrameRate, true);  // no limiter thread: never waits
  Video::Output().PresentFrame();
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DisplayTest, WindowFrameIsConvertedToFiveFiveFive) {
  const int pitch = 320 * 2 + 32;
  UseFake(320, 240, 16, pitch, true);
  Memory::PokeHalf(0x00100000, 0xFFFF);
  Memory::PokeHalf(0x00100002, 0xF800);
  Memory::PokeHalf(0x00100000 + 239 * 640 + 638, 0x003E);
  Video::display.pixelFormat.store(0x565);  // the window ignores the full-screen layout
  Video::Output().PresentFrame();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"lock", "unlock", "present"}));
  EXPECT_EQ(Pixel16(pitch, 0, 0), 0x7FFF);
  EXPECT_EQ(Pixel16(pitch, 1, 0), 0x7C00);
  EXPECT_EQ(Pixel16(pitch, 319, 239), 0x001F);
  EXPECT_EQ(fake.pixels[pitch - 1], 0xEE);  // the row's padding is left alone
}

TEST_F(DisplayTest, FullScreenDoublesWithTheProbedLayout) {
  UseFake(640, 480, 16, 1280, false);
  Video::display.pixelFormat.store(0x565);
  Memory::PokeHalf(0x00100000, 0xFFFF);
  Video::Output().PresentFrame();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Pixel16(1280, x, y), 0xFFDF);
  }
  EXPECT_EQ(Pixel16(1280, 2, 0), 0x0000);
}

TEST_F(DisplayTest, BlankAndMisplacedFramesShowBlack) {
  UseFake(320, 240, 16, 640, true);
  Video::Output().SetBlank(true);
  Memory::PokeHalf(0x00100000, 0xFFFF);
  Video::Output().PresentFrame();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"clear", "present"}));
  EXPECT_EQ(Pixel16(640, 0, 0), 0);

  // A frame buffer running past the end of RDRAM is not read.
  Video::Output().SetBlank(false);
  fake.calls.clear();
  Video::Output().SetFrameOrigin(0x003F0000);
  Video::Output().PresentFrame();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"clear", "present"}));
}

TEST_F(DisplayTest, SurfaceOfAnotherShapeGetsNoFrame) {
  UseFake(640, 480, 16, 1280, true);  // a window surface still at 640 x 480
  Video::Output().PresentFrame();
  EXPECT_TRUE(fake.calls.empty());
}

// White pixels in the top 8 rows, where the counter's text goes.
long TextPixels() { return std::count(fake.pixels.begin(), fake.pixels.begin() + 640 * 8, 0xFF); }

TEST_F(DisplayTest, FpsCounterFromTheSecondFrameOnEachTimeItIsSwitchedOn) {
  UseFake(320, 240, 16, 640, true);
  Settings::SetFlag(Settings::settings.showFps, true);
  Video::Output().PresentFrame();
  EXPECT_EQ(TextPixels(), 0);
  EXPECT_NE(Video::display.lastFrameTime.load(), 0u);
  Video::Output().PresentFrame();
  // Some of the top-left 8 rows are now white text.
  EXPECT_GT(TextPixels(), 0);
  EXPECT_EQ(std::count(fake.pixels.begin() + 640 * 8, fake.pixels.end(), 0xFF), 0);

  // Off for a frame and on again: the first frame after has no rate to
  // show (the last one counted is long gone), the next one has.
  Settings::SetFlag(Settings::settings.showFps, false);
  Video::Output().PresentFrame();
  Settings::SetFlag(Settings::settings.showFps, true);
  Video::Output().PresentFrame();
  EXPECT_EQ(TextPixels(), 0);
  Video::Output().PresentFrame();
  EXPECT_GT(TextPixels(), 0);
}

int applied = 0;

TEST_F(DisplayTest, ModeChangesReachTheHostSide) {
  applied = 0;
  Video::displayHooks.applyDisplayMode = [] { ++applied; };
  Video::Output().SetFrameWidth(640);
  EXPECT_EQ(Video::display.modeWidth.load(), 640);
  EXPECT_EQ(Video::display.modeHeight.load(), 480);
  EXPECT_EQ(applied, 1);
  // An unknown width keeps the mode but applies it again.
  Video::Output().SetFrameWidth(512);
  EXPECT_EQ(Video::display.modeWidth.load(), 640);
  EXPECT_EQ(Video::display.modeHeight.load(), 480);
  EXPECT_EQ(applied, 2);
  Video::Output().SetFrameWidth(640);
  EXPECT_EQ(applied, 2);
  Video::Output().SetFramePixelSize(32);
  Video::Output().SetFramePixelSize(32);
  EXPECT_EQ(applied, 3);
}

TEST_F(DisplayTest, ToggleFullScreenIsPostedToTheEmulationThreadAndFlipsTheSetting) {
  applied = 0;
  Video::displayHooks.applyDisplayMode = [] { ++applied; };
  Machine::DropPosted();
  std::thread input([] { Video::RequestToggleFullScreen(); });  // as the input thread does
  input.join();
  EXPECT_EQ(applied, 0) << "nothing happens on the thread that asked";
  EXPECT_TRUE(Settings::Flag(Settings::settings.windowed));
  Machine::EmulationThreadScope emulationThread;
  Machine::RunPosted();  // the next instruction boundary
  EXPECT_FALSE(Settings::Flag(Settings::settings.windowed));
  EXPECT_EQ(applied, 1);
}

TEST(FrameLimiterTest, FinalSignalReleasesAWaitingFrame) {
  // A period far longer than the test: only the first tick and the final
  // signal can release the waiter, so without the final signal the test
  // never ends.
  ASSERT_TRUE(Video::StartFrameLimiter(600000));
  Video::WaitForFrameTick();  // the first tick
  std::thread waiter([] { Video::WaitForFrameTick(); });
  Video::StopFrameLimiter();
  waiter.join();
  EXPECT_FALSE(Video::FrameLimiterRunning());
}

TEST(FrameLimiterTest, StartsOnceStopsAndStartsAgain) {
  ASSERT_TRUE(Video::StartFrameLimiter(1));
  EXPECT_TRUE(Video::StartFrameLimiter(1)) << "starting a running limiter changes nothing";
  for (int i = 0; i < 3; ++i) Video::WaitForFrameTick();
  EXPECT_TRUE(Video::FrameLimiterRunning());
  Video::StopFrameLimiter();
  EXPECT_FALSE(Video::FrameLimiterRunning());
  Video::StopFrameLimiter();  // stopping a stopped limiter changes nothing
  // Started again, ticks come again.
  ASSERT_TRUE(Video::StartFrameLimiter(1));
  for (int i = 0; i < 3; ++i) Video::WaitForFrameTick();
  Video::StopFrameLimiter();
  EXPECT_FALSE(Video::FrameLimiterRunning());
}

}  // namespace

namespace {

uint32_t Result(uint32_t offset) { return Memory::PeekWord(0x80100000 + offset); }

// The demo program, run on the machine: its retrace interrupt counts
// frames, it shows a 320 x 240 16-bit picture from two alternating
// buffers, and controller 1 moves its diamond.
TEST(DemoProgramTest, AnimatesAndFollowsTheController) {
  HeadlessUserInterface ui(false);
  TestSupport::SetUi(&ui);
  HeadlessControllers pads;
  TestSupport::Host().Use(static_cast<ControllerInput*>(&pads));
  ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("demo")));
  pads.SetPressed(0, Control::DRight, true);
  pads.SetPressed(0, Control::A, true);
  // The machine's memory is read only once it is stopped again.
  ASSERT_TRUE(TestSupport::RunUntil([] { return VI::state.retraceCount >= 45; }));
  EXPECT_GE(Result(8), 40u);  // frames counted by the interrupt handler
  EXPECT_TRUE(ui.Messages().empty());

  EXPECT_EQ(Video::display.depth.load(), 16);
  EXPECT_EQ(Video::display.modeWidth.load(), 320);
  const uint32_t origin = Video::display.origin.load();
  EXPECT_TRUE(origin == 0x00200000 || origin == 0x00240000) << std::hex << origin;
  // The diamond started centred at x 148 and went right by a pixel a frame.
  EXPECT_GT(Result(0), 148u + 30);
  EXPECT_EQ(Result(4), 150u);
  EXPECT_NE(Result(12), 40u);  // the ball moved by itself
  EXPECT_EQ(Result(16) >> 16, 0x8100u);  // A and D-right, as the PIF answered
  // The title's first letter is white in the shown picture.
  bool white = false;
  for (uint32_t y = 14; y < 28; ++y) {
    for (uint32_t x = 70; x < 82; ++x) white |= Memory::PeekHalf(origin + (y * 320 + x) * 2) == 0xFFFF;
  }
  EXPECT_TRUE(white);

  TestSupport::Host().Use(static_cast<ControllerInput*>(nullptr));
  TestSupport::SetUi(nullptr);
}

}  // namespace
