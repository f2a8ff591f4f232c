#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "platform/events.h"

struct Thread::StartGate {
  ManualResetEvent open;
  std::atomic<int> priority{static_cast<int>(ThreadPriority::Normal)};
};

Thread::~Thread() { Join(); }

bool Thread::Create(std::function<void()> body, bool suspended) {
  Join();
  gate_ = std::make_shared<StartGate>();
  if (!suspended) gate_->open.Signal();
  try {
    thread_ = std::thread([gate = gate_, body = std::move(body)] {
      gate->open.Wait();
      SetCurrentThreadPriority(static_cast<ThreadPriority>(gate->priority.load()));
      body();
    });
  } catch (const std::system_error&) {
    gate_.reset();
    return false;
  }
  return true;
}

void Thread::Resume() {
  if (gate_) gate_->open.Signal();
}

void Thread::Join() {
  if (!thread_.joinable()) return;
  Resume();  // a thread never resumed would otherwise wait forever
  thread_.join();
  gate_.reset();
}

void Thread::SetPriority(ThreadPriority priority) {
  // Taken by the thread itself when it passes its start gate; a thread that
  // is already past it keeps the priority it started with.
  if (gate_) gate_->priority.store(static_cast<int>(priority));
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  // Priorities map to nice values. Real-time scheduling would let the
  // CPU-bound emulation thread starve the desktop, so it is not used; a
  // system that refuses a lower nice value keeps the normal one.
  int nice = 0;
  if (priority == ThreadPriority::High) nice = -5;
  if (priority == ThreadPriority::TimeCritical) nice = -10;
  if (nice == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}
