#include "video/display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "input/controllers.h"
#include "platform/user_interface.h"
#include "shell/settings.h"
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
  Video::PresentFrame();

  UseFake(320, 240, 16, 640, true);
  Video::display.depth.store(8);
  Settings::SetFlag(Settings::settings.lockFrameRate, true);  // no limiter thread: never waits
  Video::PresentFrame();
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DisplayTest, WindowFrameIsConvertedToFiveFiveFive) {
  const int pitch = 320 * 2 + 32;
  UseFake(320, 240, 16, pitch, true);
  Memory::PokeHalf(0x00100000, 0xFFFF);
  Memory::PokeHalf(0x00100002, 0xF800);
  Memory::PokeHalf(0x00100000 + 239 * 640 + 638, 0x003E);
  Video::display.pixelFormat.store(0x565);  // the window ignores the full-screen layout
  Video::PresentFrame();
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
  Video::PresentFrame();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Pixel16(1280, x, y), 0xFFDF);
  }
  EXPECT_EQ(Pixel16(1280, 2, 0), 0x0000);
}

TEST_F(DisplayTest, BlankAndMisplacedFramesShowBlack) {
  UseFake(320, 240, 16, 640, true);
  Video::SetBlank(true);
  Memory::PokeHalf(0x00100000, 0xFFFF);
  Video::PresentFrame();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"clear", "present"}));
  EXPECT_EQ(Pixel16(640, 0, 0), 0);

  // A frame buffer running past the end of RDRAM is not read.
  Video::SetBlank(false);
  fake.calls.clear();
  Video::SetFrameOrigin(0x003F0000);
  Video::PresentFrame();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"clear", "present"}));
}

TEST_F(DisplayTest, SurfaceOfAnotherShapeGetsNoFrame) {
  UseFake(640, 480, 16, 1280, true);  // a window surface still at 640 x 480
  Video::PresentFrame();
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DisplayTest, FpsCounterFromTheSecondFrameOn) {
  UseFake(320, 240, 16, 640, true);
  Settings::SetFlag(Settings::settings.showFps, true);
  Video::PresentFrame();
  EXPECT_EQ(std::count(fake.pixels.begin(), fake.pixels.begin() + 640 * 8, 0xFF), 0);
  EXPECT_NE(Video::display.lastFrameTime.load(), 0u);
  Video::PresentFrame();
  // Some of the top-left 8 rows are now white text.
  EXPECT_GT(std::count(fake.pixels.begin(), fake.pixels.begin() + 640 * 8, 0xFF), 0);
  EXPECT_EQ(std::count(fake.pixels.begin() + 640 * 8, fake.pixels.end(), 0xFF), 0);
}

int applied = 0;

TEST_F(DisplayTest, ModeChangesReachTheHostSide) {
  applied = 0;
  Video::displayHooks.applyDisplayMode = [] { ++applied; };
  Video::SetFrameWidth(640);
  EXPECT_EQ(Video::display.modeWidth.load(), 640);
  EXPECT_EQ(Video::display.modeHeight.load(), 480);
  EXPECT_EQ(applied, 1);
  // An unknown width keeps the mode but applies it again.
  Video::SetFrameWidth(512);
  EXPECT_EQ(Video::display.modeWidth.load(), 640);
  EXPECT_EQ(Video::display.modeHeight.load(), 480);
  EXPECT_EQ(applied, 2);
  Video::SetFrameWidth(640);
  EXPECT_EQ(applied, 2);
  Video::SetFramePixelSize(32);
  Video::SetFramePixelSize(32);
  EXPECT_EQ(applied, 3);
}

TEST_F(DisplayTest, ToggleFullScreenRunsAsAnEventAndFlipsTheSetting) {
  applied = 0;
  Video::displayHooks.applyDisplayMode = [] { ++applied; };
  Events::ClearEvents();
  Video::RequestToggleFullScreen();  // no emulation thread: queued at once
  ASSERT_TRUE(Events::IsQueued(Video::ToggleFullScreen));
  EXPECT_EQ(Events::EarliestEvent()->time, cpu.Count);
  Events::DeliverNextEvent();
  EXPECT_FALSE(Events::IsQueued(Video::ToggleFullScreen));
  EXPECT_FALSE(Settings::Flag(Settings::settings.windowed));
  EXPECT_EQ(applied, 1);
}

TEST(FrameLimiterTest, FinalSignalReleasesAWaitingFrame) {
  // A period far longer than the test: only the first tick and the final
  // signal can release the waiter.
  ASSERT_TRUE(Video::StartFrameLimiter(600000));
  Video::WaitForFrameTick();  // the first tick
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    Video::WaitForFrameTick();
    released.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(released.load());
  Video::StopFrameLimiter();
  waiter.join();
  EXPECT_TRUE(released.load());
  EXPECT_FALSE(Video::FrameLimiterRunning());
}

TEST(FrameLimiterTest, TicksKeepComing) {
  ASSERT_TRUE(Video::StartFrameLimiter(1));
  for (int i = 0; i < 5; ++i) Video::WaitForFrameTick();
  Video::StopFrameLimiter();
}

}  // namespace

namespace {

uint32_t Result(uint32_t offset) { return Memory::PeekWord(0x80100000 + offset); }

// The demo program, run on the machine: its retrace interrupt counts
// frames, it shows a 320 x 240 16-bit picture from two alternating
// buffers, and controller 1 moves its diamond.
TEST(DemoProgramTest, AnimatesAndFollowsTheController) {
  HeadlessUserInterface ui(false);
  SetUserInterface(&ui);
  HeadlessControllers pads;
  SetControllerInput(&pads);
  ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("demo")));
  pads.SetPressed(0, Control::DRight, true);
  pads.SetPressed(0, Control::A, true);
  // The machine's memory is read only once it is stopped again.
  ASSERT_TRUE(TestSupport::RunUntil([] { return Cop0::retraceCount.load() >= 45; }));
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

  SetControllerInput(nullptr);
  SetUserInterface(nullptr);
}

}  // namespace
