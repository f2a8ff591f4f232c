/*
 * Checks the event and thread wrappers. An auto-reset event lets one wait through per signal and
 * then clears itself. A manual-reset event stays set for every waiter until it is reset. A thread
 * created suspended does not start its body until Resume.
 */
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
  // The successful wait just before used up the only pending signal, so nothing is left to wait
  // for.
  EXPECT_FALSE(event.WaitFor(1ms));
  event.Signal();
  // Reset throws away a signal that no wait has taken yet.
  event.Reset();
  EXPECT_FALSE(event.WaitFor(1ms));
}

TEST(ManualResetEvent, StaysSignalledForEveryWaiterUntilReset) {
  ManualResetEvent event(true);
  EXPECT_TRUE(event.WaitFor(0ms));
  EXPECT_TRUE(event.WaitFor(0ms));
  event.Reset();
  EXPECT_FALSE(event.IsSignalled());

  // One signal releases both waiters, whenever they came to wait.
  std::atomic<int> released{0};
  std::thread a([&] { event.Wait(); ++released; });
  std::thread b([&] { event.Wait(); ++released; });
  event.Signal();
  // Both joins block until their waiter has returned, so a waiter that is never released shows up
  // as a hang rather than as a failed expectation.
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 2);
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
  std::atomic<bool> resumed{false};
  std::atomic<bool> ran{false};
  std::atomic<bool> ranBeforeResume{false};
  Thread thread;
  ASSERT_TRUE(thread.Create(
      [&] {
        ranBeforeResume = !resumed.load();
        ran = true;
      },
      /*suspended=*/true));
  thread.SetPriority(ThreadPriority::High);  // may be refused; never an error
  // Resumed is set before Resume, so a body that only starts after Resume always sees it as true.
  resumed = true;
  thread.Resume();
  thread.Join();
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(ranBeforeResume.load());
  EXPECT_FALSE(thread.Joinable());
}

}  // namespace
