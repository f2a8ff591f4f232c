#include "platform/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/thread.h"

using namespace std::chrono_literals;

namespace {

TEST(AutoResetEvent, OneSignalReleasesOneWaitAndResetsItself) {
  AutoResetEvent event;
  EXPECT_FALSE(event.WaitFor(1ms));
  event.Signal();
  event.Signal();  // signals do not count up
  EXPECT_TRUE(event.WaitFor(0ms));
  EXPECT_FALSE(event.WaitFor(1ms));
  event.Signal();
  event.Reset();
  EXPECT_FALSE(event.WaitFor(1ms));
}

TEST(ManualResetEvent, StaysSignalledForEveryWaiterUntilReset) {
  ManualResetEvent event(true);
  EXPECT_TRUE(event.WaitFor(0ms));
  EXPECT_TRUE(event.WaitFor(0ms));
  event.Reset();
  EXPECT_FALSE(event.IsSignalled());

  std::atomic<int> released{0};
  std::thread a([&] { event.Wait(); ++released; });
  std::thread b([&] { event.Wait(); ++released; });
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(released.load(), 0);
  event.Signal();
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 2);
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
  std::atomic<bool> ran{false};
  Thread thread;
  ASSERT_TRUE(thread.Create([&] { ran = true; }, /*suspended=*/true));
  thread.SetPriority(ThreadPriority::High);  // may be refused; never an error
  std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(ran.load());
  thread.Resume();
  thread.Join();
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(thread.Joinable());
}

}  // namespace
