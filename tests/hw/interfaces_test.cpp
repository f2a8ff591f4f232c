#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/console_audio.h"
#include "hw/ai.h"
#include "hw/pi.h"
#include "hw/vi.h"
#include "tests/hw/hw_fixture.h"
#include "video/display.h"

namespace {

// --- PI ---------------------------------------------------------------------------

TEST_F(HwTest, PiDmaMovesSlicesAndRaisesItsInterruptWithTheLastOne) {
  for (uint32_t i = 0; i < 0xB000; i += 4) Memory::PokeWord(0xB0000000 + i, 0xC0DE0000 | i);
  struct Case {
    uint32_t lengthValue;
    int steps;  // passes until the transfer is done
  };
  for (const Case c : {Case{0x3, 1}, Case{0xA3FF, 2}, Case{0xA7FF, 2}}) {
    Events::ClearEvents();
    Memory::FillBlock(0x80000000, 0, 0xC000);
    Write(0xA4600000, 0x00000000);
    Write(0xA4600004, 0x10000000);
    Write(0xA460000C, c.lengthValue);
    EXPECT_EQ(Read(0xA4600010), 1u) << "busy until the last slice";
    int steps = 0;
    while (PI::state.dma.active) {
      PI::DmaStep();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps) << c.lengthValue;
    EXPECT_EQ(Read(0xA4600010), 0u);
    const uint32_t bytes = c.lengthValue + 1;
    EXPECT_EQ(Memory::PeekWord(bytes - 4), 0xC0DE0000 | (bytes - 4));
    EXPECT_EQ(Memory::PeekWord(bytes), 0u) << "nothing past the length";
    ASSERT_NE(Events::EarliestEvent(), nullptr);
    EXPECT_EQ(Events::EarliestEvent()->event, Events::Event::PiInterrupt);
    // The address registers read back as written, not advanced.
    EXPECT_EQ(Read(0xA4600004), 0x10000000u);
  }
}

TEST_F(HwTest, PiResetWhileBusyRaisesTheInterruptAndTheTransferStillEnds) {
  StartLog("pi_reset");
  Write(0xA4600004, 0x10000000);
  Write(0xA460000C, 0xFFFF);
  Write(0xA4600010, 0x1);
  EXPECT_EQ(Read(0xA4600010), 0u);
  EXPECT_TRUE(PI::state.dma.active);
  EXPECT_EQ(Events::PendingEventCount(), 1u);
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "80001000: Write to Resetting PIC (00000000)");
  EXPECT_EQ(lines[4], "80001000: Write to PIC was BUSY!  Generating PI interrupt (00000000)");
  while (PI::state.dma.active) PI::DmaStep();
  EXPECT_EQ(Events::PendingEventCount(), 2u) << "the transfer's own completion follows";

  MI::state.MI_INTR_REG = 0x3F;
  Write(0xA4600010, 0x2);
  EXPECT_EQ(MI::state.MI_INTR_REG, 0x2Fu);
}

// --- VI ---------------------------------------------------------------------------

TEST_F(HwTest, ViCurrentLineFollowsTheCountAndPollingMovesTimeOn) {
  Events::count = 1000000;
  VI::state.lastRetraceCount = 1000000;
  VI::state.lastLineReadCount = 0;
  Events::ScheduleEvent(1000000 + VI::kRetracePeriod, Events::Event::ViInterrupt);
  EXPECT_EQ(Read(0xA4400010), 0u);
  Events::count += 312500;
  EXPECT_EQ(Read(0xA4400010), 256u);
  // A read right after another moves the count on by about a line.
  const uint64_t before = Events::count;
  Read(0xA4400010);
  EXPECT_EQ(Events::count, before + 1220);
  // ... but never past the next event.
  Events::count = 1000000 + VI::kRetracePeriod - 5;
  VI::state.lastLineReadCount = Events::count;
  Read(0xA4400010);
  EXPECT_EQ(Events::count, 1000000 + VI::kRetracePeriod);

  MI::state.MI_INTR_REG = MiIntr::VI | MiIntr::SI;
  Write(0xA4400010, 0);
  EXPECT_EQ(MI::state.MI_INTR_REG, MiIntr::SI) << "a write acknowledges the retrace";
}

TEST_F(HwTest, ViRegistersSetThePicture) {
  Video::display.depth.store(8);
  Video::display.modeWidth.store(640);
  Video::display.modeHeight.store(480);
  Write(0xA4400000, 0x0000320E);
  EXPECT_EQ(Video::display.depth.load(), 16);
  Write(0xA4400000, 0x3);
  EXPECT_EQ(Video::display.depth.load(), 32);
  Write(0xA4400000, 0x0);
  EXPECT_TRUE(Video::display.blank.load());
  Write(0xA4400000, 0x1);
  EXPECT_TRUE(Video::display.blank.load()) << "type 1 changes nothing";
  EXPECT_EQ(Video::display.depth.load(), 32);
  Write(0xA4400008, 320);
  EXPECT_EQ(Video::display.modeHeight.load(), 240);
  Write(0xA4400008, 512);
  EXPECT_EQ(Video::display.modeWidth.load(), 320) << "other widths leave the size";
  Write(0xA4400004, 0xA0200000);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(Video::FrameWords(320, 240, 32)),
            Memory::base + 0x00200000);
  Write(0xA4400004, 0xA03F0000);
  EXPECT_EQ(Video::FrameWords(320, 240, 32), nullptr) << "a frame past the end of RDRAM";
}

// --- AI ---------------------------------------------------------------------------

// Keeps every buffer "playing" until the test completes it.
class HoldingSink : public ConsoleAudioSink {
 public:
  void PlayConsoleBuffer(const uint8_t* samples, uint32_t length) override {
    played.emplace_back(samples, length);
  }
  void SetConsoleAudioRate(int hz) override { rate = hz; }
  void SetConsoleSampleBits(int b) override { bits = b; }
  std::vector<std::pair<const uint8_t*, uint32_t>> played;
  int rate = 0;
  int bits = 0;
};

class AiTest : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    TestSupport::Host().Use(static_cast<ConsoleAudioSink*>(&sink));
  }
  void TearDown() override {
    TestSupport::Host().Use(static_cast<ConsoleAudioSink*>(nullptr));
    HwTest::TearDown();
  }
  HoldingSink sink;
};

TEST_F(AiTest, RateAndBitDepth) {
  StartLog("ai_rate");
  Write(0xA4500010, 1103);
  EXPECT_EQ(sink.rate, 44136);
  Write(0xA4500014, 15);
  EXPECT_EQ(sink.bits, 16);
  Write(0xA4500010, 0);  // no rate: the one in effect stays
  EXPECT_EQ(sink.rate, 44136);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "80001000: Write to ### Setting playback rate to 44136 (0000AC68)");
  EXPECT_EQ(lines[3], "80001000: Write to ### Setting bit depth to 16 (00000010)");
}

TEST_F(AiTest, TwoSlotQueuePlaysQueuesAndDropsAThird) {
  Write(0xA4500000, 0x00100000);
  Write(0xA4500004, 0x1000);
  ASSERT_EQ(sink.played.size(), 1u);
  EXPECT_EQ(sink.played[0].first, Memory::base + 0x00100000);
  EXPECT_EQ(sink.played[0].second, 0x1000u);
  EXPECT_EQ(Read(0xA450000C), AI::kBusy);

  Write(0xA4500000, 0x00200000);
  Write(0xA4500004, 0x2000);
  EXPECT_EQ(Read(0xA450000C), AI::kBusy | AI::kFull);
  Write(0xA4500000, 0x00300000);  // both slots taken: dropped
  Write(0xA4500004, 0x3000);
  EXPECT_EQ(sink.played.size(), 1u);

  // The first buffer ends: the queued one starts, and every completed
  // buffer raises one AI interrupt.
  AI::ConsoleBufferCompleted();
  ASSERT_EQ(sink.played.size(), 2u);
  EXPECT_EQ(sink.played[1].first, Memory::base + 0x00200000);
  EXPECT_EQ(sink.played[1].second, 0x2000u);
  EXPECT_EQ(Read(0xA4500000), 0x00200000u);
  EXPECT_EQ(Read(0xA450000C), 0u) << "neither busy nor full once the queue has moved up";
  ASSERT_EQ(Events::PendingEventCount(), 1u);
  EXPECT_EQ(Events::EarliestEvent()->event, Events::Event::AiInterrupt);

  // The queue has room again: a new pair is queued behind the playing one.
  Write(0xA4500000, 0x00400000);
  Write(0xA4500004, 0x4000);
  EXPECT_EQ(Read(0xA450000C), AI::kFull);
  AI::ConsoleBufferCompleted();
  ASSERT_EQ(sink.played.size(), 3u);
  EXPECT_EQ(sink.played[2].first, Memory::base + 0x00400000);
  AI::ConsoleBufferCompleted();
  EXPECT_EQ(sink.played.size(), 3u) << "nothing left to play";
  EXPECT_EQ(Events::PendingEventCount(), 3u);

  MI::state.MI_INTR_REG = MiIntr::AI | MiIntr::VI;
  MI::state.buffered = MiIntr::AI;
  Write(0xA450000C, 0);
  EXPECT_EQ(MI::state.MI_INTR_REG, MiIntr::VI);
  EXPECT_EQ(MI::state.buffered, 0u);
}

TEST_F(AiTest, HeadlessSinkCompletesAtTheNextInstruction) {
  HeadlessAudioSink headless(AI::BufferPlayed);
  TestSupport::Host().Use(static_cast<ConsoleAudioSink*>(&headless));
  Write(0xA4500000, 0x00100000);
  Write(0xA4500004, 0x100);
  EXPECT_EQ(headless.BuffersPlayed(), 1u);
  EXPECT_EQ(Read(0xA450000C), AI::kBusy) << "the completion waits for the instruction boundary";
  Machine::RunPosted();
  EXPECT_EQ(Read(0xA450000C), 0u) << "played, so neither busy nor full";
  EXPECT_EQ(Events::PendingEventCount(), 1u);
  // The next pair plays at once as well: the queue is free again.
  Write(0xA4500000, 0x00100000);
  Write(0xA4500004, 0x100);
  EXPECT_EQ(headless.BuffersPlayed(), 2u);
}

// A buffer that reaches past RDRAM is cut at its end, and one outside it is
// empty: the sink reads the bytes where no fault guard would catch a stray
// read.
TEST_F(AiTest, BuffersOutsideRdramAreCutAtItsEnd) {
  const struct {
    uint32_t address, length, played;
  } cases[] = {
      {0x003FFF00, 0x1000, 0x100},
      {0x00800000, 0x1000, 0},
      {0xA4000000, 0x40, 0},
      {0x00100000, 0x100, 0x100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    sink.played.clear();
    Machine::ResetChips();
    Write(0xA4500000, c.address);
    Write(0xA4500004, c.length);
    ASSERT_EQ(sink.played.size(), 1u);
    EXPECT_EQ(sink.played[0].second, c.played);
    EXPECT_EQ(Read(0xA4500004), c.length) << "the program still sees its own length";
  }
}

// A buffer still playing when the machine is reset completes into nothing:
// no interrupt for the next program, whose first buffer starts at once and
// gets its own.
TEST_F(AiTest, AResetForgetsTheBufferInFlight) {
  Write(0xA4500000, 0x00100000);
  Write(0xA4500004, 0x1000);
  Write(0xA4500000, 0x00200000);
  Write(0xA4500004, 0x1000);
  ASSERT_EQ(Read(0xA450000C), AI::kBusy | AI::kFull);

  Machine::ResetChips();
  AI::BufferPlayed();  // the sink reports the old buffer after the reset
  Machine::RunPosted();
  EXPECT_FALSE(Events::IsQueued(Events::Event::AiInterrupt));
  EXPECT_EQ(Read(0xA450000C), 0u);

  Write(0xA4500000, 0x00300000);
  Write(0xA4500004, 0x800);
  ASSERT_EQ(sink.played.size(), 2u) << "the new program's buffer plays at once";
  EXPECT_EQ(sink.played[1].first, Memory::base + 0x00300000);
  AI::BufferPlayed();
  Machine::RunPosted();
  EXPECT_TRUE(Events::IsQueued(Events::Event::AiInterrupt));
}

}  // namespace

namespace {

// Plays each buffer on a thread of its own, as the sound engine does, and
// reports its end from there.
class ThreadedSink : public ConsoleAudioSink {
 public:
  ThreadedSink() : worker_([this] { Work(); }) {}
  ~ThreadedSink() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  void PlayConsoleBuffer(const uint8_t* samples, uint32_t length) override {
    // Touch the samples, as a real sink copies them.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += samples[i];
    std::lock_guard<std::mutex> lock(mutex_);
    checksum_ += sum;
    ++pending_;
    ++played_;
    wake_.notify_all();
  }
  void SetConsoleAudioRate(int) override {}
  void SetConsoleSampleBits(int) override {}
  int Played() {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || pending_ > 0; });
      if (stop_) return;
      --pending_;
      lock.unlock();
      AI::BufferPlayed();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  int pending_ = 0;
  int played_ = 0;
  uint32_t checksum_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

TEST(AiProgram, BuffersCompletedOnAnotherThreadPaceTheProgram) {
  HeadlessUserInterface ui(false);
  TestSupport::SetUi(&ui);
  ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("ai_stream")));
  {
    ThreadedSink sink;
    TestSupport::Host().Use(static_cast<ConsoleAudioSink*>(&sink));
    // The program waits for completions that come in real time, while its
    // idle loops move the count on: no count limit fits, so none is set.
    EXPECT_TRUE(TestSupport::RunUntil([] { return Memory::PeekWord(0x80100000) == 0xA0D10; },
                                      UINT64_MAX / 2));
    TestSupport::Host().Use(static_cast<ConsoleAudioSink*>(nullptr));
    EXPECT_GE(Memory::PeekWord(0x80100004), 50u);
    EXPECT_GE(sink.Played(), 50);
    EXPECT_LE(Memory::PeekWord(0x80100004), Memory::PeekWord(0x80100008));
  }
  EXPECT_TRUE(ui.Messages().empty());
  TestSupport::SetUi(nullptr);
}

}  // namespace
