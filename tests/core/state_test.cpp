// Every chip lists its whole state in Serialize, and reading back what was
// written restores it exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/interrupts.h"
#include "core/scheduler.h"
#include "core/serialize.h"
#include "cpu/cpu_state.h"
#include "hw/ai.h"
#include "hw/pi.h"
#include "hw/ri.h"
#include "hw/si.h"
#include "hw/vi.h"
#include "rsp/rdp.h"
#include "rsp/rsp_processor.h"
#include "rsp/sp_dp.h"

namespace {

// Fills an object's bytes with a pattern. Fine for these states: plain
// integers (and atomics of them) whatever their bytes.
template <typename State>
void Scribble(State* state, uint32_t seed) {
  std::mt19937 random(seed);
  auto* bytes = reinterpret_cast<unsigned char*>(state);
  for (size_t i = 0; i < sizeof(State); ++i) bytes[i] = static_cast<unsigned char>(random());
}

template <typename State>
bool SameBytes(const State& a, const State& b) {
  return std::memcmp(&a, &b, sizeof(State)) == 0;
}

template <typename State>
void ExpectCompleteAndRoundTrip(const char* name) {
  SCOPED_TRACE(name);
  static State original, copy;
  // A State has no padding, so visiting every field visits all its bytes:
  // a field left out of Serialize shows here.
  StateSizer sizer;
  original.Serialize(sizer);
  EXPECT_EQ(sizer.Bytes(), sizeof(State)) << "Serialize misses a field";

  Scribble(&original, 1);
  StateWriter writer;
  original.Serialize(writer);
  Scribble(&copy, 2);
  StateReader reader(writer.Bytes());
  copy.Serialize(reader);
  EXPECT_TRUE(reader.Ok()) << reader.Error();
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(SameBytes(original, copy));
}

TEST(StateTest, EveryChipSerializesAllOfItsState) {
  ExpectCompleteAndRoundTrip<MI::State>("MI");
  ExpectCompleteAndRoundTrip<PI::State>("PI");
  ExpectCompleteAndRoundTrip<VI::State>("VI");
  ExpectCompleteAndRoundTrip<SI::State>("SI");
  ExpectCompleteAndRoundTrip<RI::State>("RI");
  ExpectCompleteAndRoundTrip<SP::State>("SP");
  ExpectCompleteAndRoundTrip<DP::State>("DP");
  ExpectCompleteAndRoundTrip<Rdp::State>("RDP");
  ExpectCompleteAndRoundTrip<RspRegisters>("RSP registers");
  ExpectCompleteAndRoundTrip<CpuState>("CPU");
}

TEST(StateTest, AiQueueFlagsMustBeFlagsWhenRead) {
  ExpectCompleteAndRoundTrip<AI::State>("AI");
}

TEST(StateTest, TheEventQueueRoundTripsAndRefusesWhatIsNotOurs) {
  Events::ClearEvents();
  Events::count = 1234;
  Events::ScheduleEvent(5000, Events::Event::ViInterrupt);
  Events::ScheduleEvent(1300, Events::Event::RspTurn);
  Events::ScheduleEvent(1300, Events::Event::SpInterrupt);
  StateWriter writer;
  Events::Serialize(writer);

  Events::ClearEvents();
  Events::count = 0;
  StateReader reader(writer.Bytes());
  Events::Serialize(reader);
  ASSERT_TRUE(reader.Ok()) << reader.Error();
  EXPECT_EQ(Events::count, 1234u);
  EXPECT_EQ(Events::PendingEventCount(), 3u);
  EXPECT_EQ(Events::nextEventTime, 1300u);
  EXPECT_EQ(Events::TimeOf(Events::Event::ViInterrupt), 5000u);

  // An event kind this program does not have, and a state cut short.
  std::string bad = writer.Bytes();
  bad[bad.size() - 1] = 99;
  StateReader unknown(bad);
  Events::Serialize(unknown);
  EXPECT_FALSE(unknown.Ok());
  StateReader shortened(writer.Bytes().substr(0, 10));
  Events::Serialize(shortened);
  EXPECT_FALSE(shortened.Ok());
  Events::ClearEvents();
}

// Events due at once come in the order they were queued, however many
// there are; a saved queue keeps that order. A run's own events (StopRun,
// RunCheck) are not part of the machine: they are not written, and a load
// keeps the running ones as far ahead of the loaded count as they were.
TEST(StateTest, EventsDueTogetherComeInQueuedOrderAcrossASaveAndStopRunStaysOutOfIt) {
  using Events::Event;
  static Event delivered[64];
  static int deliveries = 0;
  constexpr Event kinds[] = {Event::SpInterrupt, Event::SiInterrupt, Event::AiInterrupt,
                             Event::PiInterrupt, Event::DpInterrupt, Event::CompareInterrupt};
  for (Event kind : kinds) {
    Events::SetHandler(kind, [] {
      delivered[deliveries++] = Events::EarliestEvent()->event;
      Events::PopEvent();
    });
  }
  auto queue = [&](bool withStop) {
    Events::ClearEvents();
    Events::count = 100;
    for (int round = 0; round < 3; ++round) {
      for (Event kind : kinds) Events::ScheduleEvent(500, kind);
      if (withStop && round == 1) Events::ScheduleEvent(500, Event::StopRun);
      if (withStop && round == 2) Events::ScheduleEvent(500, Event::RunCheck);
    }
    Events::ScheduleEvent(400, Event::ViInterrupt);
  };
  auto deliverAt500 = [&] {
    deliveries = 0;
    Events::count = 500;
    Events::CancelEvent(Event::ViInterrupt);
    while (Events::nextEventTime <= 500) {
      if (Events::EarliestEvent()->event == Event::StopRun ||
          Events::EarliestEvent()->event == Event::RunCheck) {
        Events::PopEvent();
        continue;
      }
      Events::DeliverNextEvent();
    }
    ASSERT_EQ(deliveries, 18);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(delivered[i], kinds[i % 6]) << i;
  };

  queue(true);
  deliverAt500();

  queue(true);
  StateWriter writer;
  Events::Serialize(writer);
  queue(false);
  StateWriter plain;
  Events::Serialize(plain);
  EXPECT_EQ(writer.Bytes(), plain.Bytes()) << "StopRun and RunCheck are not written";

  // The loading machine has a run of its own in progress, at a later count
  // than the state's 100.
  Events::ClearEvents();
  Events::count = 1000;
  Events::ScheduleEvent(9999, Event::StopRun);
  Events::ScheduleEvent(8888, Event::RunCheck);
  StateReader reader(writer.Bytes());
  Events::Serialize(reader);
  ASSERT_TRUE(reader.Ok()) << reader.Error();
  EXPECT_EQ(Events::count, 100u);
  EXPECT_EQ(Events::TimeOf(Event::StopRun), 100u + 8999u);
  EXPECT_EQ(Events::TimeOf(Event::RunCheck), 100u + 7888u);
  EXPECT_EQ(Events::PendingEventCount(), 21u);
  deliverAt500();
  for (Event kind : kinds) Events::SetHandler(kind, nullptr);
  Events::ClearEvents();
}

}  // namespace
