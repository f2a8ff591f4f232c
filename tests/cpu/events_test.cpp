// The timed-event queue: ordering under load, equal times, times already
// passed, and delivery by the interpreter loop one event per pass.
#include "core/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "core/interrupts.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "platform/user_interface.h"
#include "tests/support/test_support.h"
#include "tests/cpu/program.h"

namespace {

// Who was delivered, and the count at delivery.
std::vector<std::pair<int, uint64_t>> delivered;

template <int id>
void Record() {
  Events::PopEvent();
  delivered.emplace_back(id, Events::count);
}

// Moves PC past the idle loop, as an interrupt would.
void LeaveIdleLoop() {
  Events::PopEvent();
  delivered.emplace_back(9, Events::count);
  cpu.PC = 0x80001024;
}

// The tests borrow five event kinds for handlers of their own.
constexpr Events::Event kKinds[] = {Events::Event::SpInterrupt, Events::Event::SiInterrupt,
                                    Events::Event::AiInterrupt, Events::Event::PiInterrupt,
                                    Events::Event::DpInterrupt};
constexpr Events::Event E0 = kKinds[0], E1 = kKinds[1], E2 = kKinds[2], E3 = kKinds[3],
                        E4 = kKinds[4], kLeave = Events::Event::CompareInterrupt;

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CpuTest::FreshProcessor();
    delivered.clear();
    Events::SetHandler(E0, Record<0>);
    Events::SetHandler(E1, Record<1>);
    Events::SetHandler(E2, Record<2>);
    Events::SetHandler(E3, Record<3>);
    Events::SetHandler(E4, Record<4>);
    Events::SetHandler(kLeave, LeaveIdleLoop);
  }
  void TearDown() override {
    // The machine's own handlers come back.
    MI::InstallEventHandlers();
    Cop0::Install();
  }
};

TEST_F(EventsTest, ManyMoreEventsThanTheConsoleQueueHeldComeOutInTimeOrder) {
  std::vector<uint64_t> times;
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245 + 12345;
    const uint64_t time = 100 + (seed >> 16) % 200;  // many equal times
    times.push_back(time);
    Events::ScheduleEvent(time, i % 2 == 0 ? E0 : E1);
  }
  // Cancelling from the middle of the heap keeps it a heap.
  for (int i = 0; i < 40; ++i) Events::CancelEvent(E1);
  ASSERT_EQ(Events::PendingEventCount(), 260u);

  while (Events::PendingEventCount() > 0) {
    ASSERT_EQ(Events::nextEventTime, Events::EarliestEvent()->time);
    Events::count = Events::nextEventTime;
    Events::DeliverNextEvent();
  }
  EXPECT_EQ(Events::nextEventTime, Events::kNever);
  ASSERT_EQ(delivered.size(), 260u);
  EXPECT_EQ(std::count_if(delivered.begin(), delivered.end(), [](auto& d) { return d.first == 0; }),
            150);
  EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end(),
                             [](auto& a, auto& b) { return a.second < b.second; }));
}

TEST_F(EventsTest, PassedTimesAreRaisedToCountAndEqualTimesStayPut) {
  Events::count = 50;
  Events::ScheduleEvent(10, E0);
  Events::ScheduleEvent(50, E1);
  Events::ScheduleEvent(50, E2);
  EXPECT_EQ(Events::nextEventTime, 50u);
  Events::DeliverNextEvent();
  Events::DeliverNextEvent();
  EXPECT_EQ(Events::nextEventTime, 50u) << "the third is still due, not moved later";
  Events::DeliverNextEvent();
  EXPECT_EQ(delivered.size(), 3u);
  Events::ScheduleEvent(70, E0);
  Events::ClearEvents();
  EXPECT_EQ(Events::PendingEventCount(), 0u);
  EXPECT_EQ(Events::nextEventTime, Events::kNever);
}

TEST_F(EventsTest, TheLoopDeliversEveryDueEventOnePerPass) {
  HeadlessUserInterface ui(false);
  TestSupport::SetUi(&ui);
  const uint32_t program[] = {
      0x00000000,  // nop
      0x00000000,  // nop
      0x00000000,  // nop
      0x00000000,  // nop
      0x40884800,  // mtc0 $t0, Count: jumps past two events
      0x00000000,  // nop
      0x00000000,  // nop
      0x08000407,  // j . (0x8000101C): idles until the next event
      0x25290001,  // addiu $t1, $t1, 1 (its delay slot, never run)
      0x00000000,  // nop: where LeaveIdleLoop sends PC
      0x7C000000,  // reported: the loop stops here
  };
  for (uint32_t i = 0; i < std::size(program); ++i) Memory::PokeWord(0x80001000 + 4 * i, program[i]);
  cpu.GPR[8] = 1000;
  Events::ScheduleEvent(2, E1);
  Events::ScheduleEvent(2, E1);
  Events::ScheduleEvent(500, E2);
  Events::ScheduleEvent(600, E3);
  Events::ScheduleEvent(5000, E4);
  Events::ScheduleEvent(5000, E4);
  Events::ScheduleEvent(6000, kLeave);

  CpuTest::RunLoopUntilReport();
  TestSupport::SetUi(nullptr);

  // Equal times come one per pass and none is lost; the two passed by the
  // MTC0 Count are delivered late, in order; the idle J skipped to 5000,
  // waited there for both events due, then skipped to 6000.
  const std::vector<std::pair<int, uint64_t>> expected = {
      {1, 2}, {1, 3}, {2, 1000}, {3, 1001}, {4, 5000}, {4, 5001}, {9, 6000},
  };
  EXPECT_EQ(delivered, expected);
  EXPECT_EQ(cpu.PC, 0x80001028u);
  EXPECT_EQ(Events::count, 6002u);
  // Random counts passes down from 47: twelve passes for 6002 counts, so
  // the idle J ran once per wait instead of once per count.
  EXPECT_EQ(cpu.COP0[Cop0Reg::Random], 47u - 12u);
  EXPECT_EQ(cpu.GPR[9], 0u) << "the idle loop's slot never ran";
  EXPECT_EQ(ui.Messages().size(), 1u);
}

}  // namespace
