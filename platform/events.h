// Auto-reset and manual-reset events: the hand-over points between the
// emulation thread, the RSP thread, the audio thread and the window thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Signal wakes exactly one waiter (or the next one to come) and the event
// resets itself as that waiter leaves.
class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool signalled = false) : signalled_(signalled) {}
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Signal();
  void Reset();
  void Wait();
  // False when the time ran out first.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

// Stays signalled, releasing every waiter, until reset.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool signalled = false) : signalled_(signalled) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Signal();
  void Reset();
  void Wait();
  bool WaitFor(std::chrono::milliseconds timeout);
  bool IsSignalled();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};
