// The console's audio on SDL's dummy device, mixed by hand: one completion
// per buffer, a buffer started from the previous one's completion follows
// it without a gap, and every buffer that cannot be played completes at
// once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "audio/console_output.h"
#include "audio/engine/voice_pool.h"
#include "audio/engine/wave_out_driver.h"
#include "tests/audio/audio_test_support.h"

namespace {

using AudioTest::Frame;
using AudioTest::Frames16;
using AudioTest::Render;

// A console buffer as the flat memory holds it: each 32-bit word in host
// order, the left sample in its upper half.
std::vector<uint8_t> ConsoleBuffer16(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < left.size(); ++i) {
    const uint32_t word = (static_cast<uint32_t>(static_cast<uint16_t>(left[i])) << 16) |
                          static_cast<uint16_t>(right[i]);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
  }
  return bytes;
}

std::vector<int16_t> Ramp(int count, int start, int step) {
  std::vector<int16_t> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(start + i * step);
  return values;
}

class ConsoleOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.SetInterpolation(false);
    ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
    AudioTest::PauseAndDrain(driver);
    driver.SetVoiceCount(4);
    voices.Reset(4);
    console.Attach(&driver, &voices);
    console.SetConsoleAudioRate(44100);
  }
  void TearDown() override {
    console.Detach();
    driver.Close();
  }

  Sound::WaveOutDriver driver;
  Sound::VoicePool voices;
  std::atomic<int> completions{0};
  // What the machine does on a completion; by default nothing more.
  std::function<void()> onCompletion;
  ConsoleAudioOutput console{[this] {
    ++completions;
    if (onCompletion) onCompletion();
  }};
};

TEST_F(ConsoleOutputTest, EachBufferCompletesOnceWhenItsLeftVoiceEnds) {
  const std::vector<uint8_t> buffer = ConsoleBuffer16(Ramp(735, 1000, 3), Ramp(735, -1000, -3));
  for (int round = 1; round <= 3; ++round) {
    console.PlayConsoleBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    EXPECT_TRUE(console.Playing());
    EXPECT_EQ(completions.load(), round - 1);
    // The mixer runs up to a loop buffer (8192 frames) ahead of the device;
    // by the time the device has played that much and the buffer, the
    // mixer has passed the buffer's end.
    Render(driver, 8192 + 735);
    EXPECT_EQ(completions.load(), round);
    EXPECT_FALSE(console.Playing());
    Render(driver, 20000);
    EXPECT_EQ(completions.load(), round);
  }
}

TEST_F(ConsoleOutputTest, BufferStartedFromTheCompletionFollowsWithoutAGap) {
  const int firstFrames = 700;
  const int secondFrames = 900;
  const std::vector<uint8_t> first = ConsoleBuffer16(Ramp(firstFrames, 2000, 5), std::vector<int16_t>(firstFrames, 3000));
  const std::vector<uint8_t> second =
      ConsoleBuffer16(Ramp(secondFrames, -2000, -5), std::vector<int16_t>(secondFrames, -3000));
  // As the machine does: the completion promotes the queued buffer and
  // hands it over.
  bool queued = true;
  onCompletion = [&] {
    if (!queued) return;
    queued = false;
    console.PlayConsoleBuffer(second.data(), static_cast<uint32_t>(second.size()));
  };
  console.PlayConsoleBuffer(first.data(), static_cast<uint32_t>(first.size()));
  const std::vector<Frame> out = Frames16(Render(driver, 3000), 2);
  EXPECT_EQ(completions.load(), 2);

  // The left channel carries the left samples (the upper halves), the
  // right channel the right ones; each buffer's frames in order, the second
  // right after the first.
  for (int i = 0; i < firstFrames; ++i) {
    ASSERT_GT(out[i].left, 0) << i;
    ASSERT_GT(out[i].right, 0) << i;
    if (i > 0) {
      ASSERT_GT(out[i].left, out[i - 1].left) << i;
    }
  }
  for (int i = firstFrames; i < firstFrames + secondFrames; ++i) {
    ASSERT_LT(out[i].left, 0) << i;
    ASSERT_LT(out[i].right, 0) << i;
    if (i > firstFrames) {
      ASSERT_LT(out[i].left, out[i - 1].left) << i;
    }
  }
  for (size_t i = firstFrames + secondFrames; i < out.size(); ++i) {
    ASSERT_EQ(out[i].left, 0) << i;
    ASSERT_EQ(out[i].right, 0) << i;
  }
}

TEST_F(ConsoleOutputTest, EightBitBuffersCarryTwoFramesPerWord) {
  console.SetConsoleSampleBits(8);
  // Bytes of each word, most significant first: left, right, left, right.
  std::vector<uint8_t> buffer;
  const int words = 200;
  for (int i = 0; i < words; ++i) {
    const uint32_t word = (uint32_t{0x20} << 24) | (uint32_t{0xE0} << 16) | (uint32_t{0x30} << 8) | 0xD0;
    for (int b = 0; b < 4; ++b) buffer.push_back(static_cast<uint8_t>(word >> (8 * b)));
  }
  console.PlayConsoleBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  const std::vector<Frame> out = Frames16(Render(driver, 1000), 2);
  EXPECT_EQ(completions.load(), 1);
  for (int i = 0; i < 2 * words; ++i) {
    ASSERT_GT(out[i].left, 0) << i;
    ASSERT_LT(out[i].right, 0) << i;
  }
  // The second pair of each word is the louder one on the left.
  EXPECT_GT(out[1].left, out[0].left);
  EXPECT_EQ(out[2 * words].left, 0);
}

TEST_F(ConsoleOutputTest, BuffersThatCannotPlayCompleteAtOnce) {
  const std::vector<uint8_t> buffer = ConsoleBuffer16(Ramp(100, 1, 1), Ramp(100, 1, 1));
  struct Case {
    const char* what;
    std::function<void(ConsoleAudioOutput&, Sound::VoicePool&)> arrange;
    uint32_t length;
  };
  const Case cases[] = {
      {"console audio off", [](ConsoleAudioOutput& c, Sound::VoicePool&) { c.SetConsoleAudioOn(false); }, 400},
      {"output failed", [](ConsoleAudioOutput& c, Sound::VoicePool&) { c.SetFailed(true); }, 400},
      {"no output", [](ConsoleAudioOutput& c, Sound::VoicePool&) { c.Detach(); }, 400},
      {"no rate yet", [](ConsoleAudioOutput& c, Sound::VoicePool&) { c.SetConsoleAudioRate(0); }, 400},
      {"odd sample size", [](ConsoleAudioOutput& c, Sound::VoicePool&) { c.SetConsoleSampleBits(12); }, 400},
      {"shorter than a word", [](ConsoleAudioOutput&, Sound::VoicePool&) {}, 3},
      {"no free voice", [](ConsoleAudioOutput&, Sound::VoicePool& v) { v.Reset(1); }, 400},
  };
  for (const Case& c : cases) {
    completions = 0;
    c.arrange(console, voices);
    console.PlayConsoleBuffer(buffer.data(), c.length);
    EXPECT_EQ(completions.load(), 1) << c.what;
    EXPECT_FALSE(console.Playing()) << c.what;
    // Nothing is left to complete later.
    Render(driver, 10000);
    EXPECT_EQ(completions.load(), 1) << c.what;
    // Back to normal.
    console.SetConsoleAudioOn(true);
    console.SetFailed(false);
    console.Attach(&driver, &voices);
    console.SetConsoleAudioRate(44100);
    console.SetConsoleSampleBits(16);
    voices.Reset(4);
  }
}

TEST_F(ConsoleOutputTest, GivingUpAPlayingBufferCompletesItOnce) {
  const std::vector<uint8_t> buffer = ConsoleBuffer16(Ramp(20000, 1, 1), Ramp(20000, 1, 1));
  struct Case {
    const char* what;
    std::function<void(ConsoleAudioOutput&)> giveUp;
    int completions;
  };
  const Case cases[] = {
      {"console audio switched off", [](ConsoleAudioOutput& c) { c.SetConsoleAudioOn(false); }, 1},
      {"output shut down", [](ConsoleAudioOutput& c) { c.Detach(); }, 1},
      {"device gone", [](ConsoleAudioOutput& c) { c.DeviceLost(); }, 1},
      // The machine is being stopped or reset: nobody waits any more.
      {"emulation stopped", [](ConsoleAudioOutput& c) { c.Stop(); }, 0},
  };
  for (const Case& c : cases) {
    completions = 0;
    console.PlayConsoleBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    Render(driver, 1000);
    ASSERT_EQ(completions.load(), 0) << c.what;
    c.giveUp(console);
    EXPECT_EQ(completions.load(), c.completions) << c.what;
    Render(driver, 30000);
    EXPECT_EQ(completions.load(), c.completions) << c.what;
    console.SetConsoleAudioOn(true);
    console.Attach(&driver, &voices);
  }
}

}  // namespace
