/*
 * Paces frames with a background thread that signals an auto-reset event once per period, while
 * WaitForFrameTick blocks on that event. Start and Stop must pair up: Stop sets the stop flag
 * under the mutex, wakes the thread and joins it before clearing `running`.
 */
#include "video/frame_limiter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/events.h"
#include "platform/thread.h"

namespace Video {

namespace {

AutoResetEvent tick;
Thread limiterThread;
std::atomic<bool> running{false};

// The stop request wakes the thread out of its sleep at once.
std::mutex stopMutex;
std::condition_variable stopChanged;
bool stopRequested = false;

void LimiterBody(uint32_t period) {
  std::unique_lock<std::mutex> lock(stopMutex);
  while (!stopRequested) {
    tick.Signal();
    // The predicate ends the wait as soon as a stop is requested, so stopping never waits out a
    // whole period.
    stopChanged.wait_for(lock, std::chrono::milliseconds(period), [] { return stopRequested; });
  }
  tick.Signal();
}

}  // namespace

bool StartFrameLimiter(uint32_t period) {
  if (running.load()) return true;
  // Drops a tick left over from an earlier run, so the first wait gets a fresh one.
  tick.Reset();
  {
    std::lock_guard<std::mutex> lock(stopMutex);
    stopRequested = false;
  }
  if (!limiterThread.Create([period] { LimiterBody(period); })) return false;
  running.store(true);
  return true;
}

void StopFrameLimiter() {
  if (!running.load()) return;
  {
    std::lock_guard<std::mutex> lock(stopMutex);
    stopRequested = true;
  }
  stopChanged.notify_all();
  limiterThread.Join();
  running.store(false);
}

bool FrameLimiterRunning() { return running.load(); }

void WaitForFrameTick() { tick.Wait(); }

}  // namespace Video
