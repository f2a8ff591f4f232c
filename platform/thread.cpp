#include "platform/thread.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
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

namespace {

// Priorities map to nice values. Real-time scheduling would let the
// CPU-bound emulation thread starve the desktop, so it is not used.
int NiceFor(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::High: return -5;
    case ThreadPriority::TimeCritical: return -10;
    default: return 0;
  }
}

// Lowers the nice value of thread `tid` to `wanted`, or as far towards it
// as the system permits. A thread already at or above the priority asked
// for keeps it: a thread inherits its starter's nice value, and asking for
// "normal" must not undo a raised process.
void RequestNice(pid_t tid, int wanted) {
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (current == -1 && errno != 0) return;
  if (wanted >= current) return;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted) == 0) return;
  // Without the privilege to choose freely, RLIMIT_NICE may still allow
  // part of the way.
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
  const int permitted = PermittedNice(wanted, current, limit.rlim_cur);
  if (permitted < current) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), permitted);
}

}  // namespace

int PermittedNice(int wanted, int current, unsigned long long rlimitNice) {
  // RLIMIT_NICE counts from 1 (nice 19) to 40 (nice -20).
  const int floor = rlimitNice >= 40 ? -20 : 20 - static_cast<int>(rlimitNice);
  const int best = std::max(wanted, floor);
  return best < current ? best : current;
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  const int nice = NiceFor(priority);
  if (nice == 0) return;
  RequestNice(static_cast<pid_t>(syscall(SYS_gettid)), nice);
}

void RaiseProcessPriority() {
  // Nice values belong to threads on Linux; the process is its threads.
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* entry = readdir(tasks)) {
    char* end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || tid <= 0) continue;
    RequestNice(static_cast<pid_t>(tid), NiceFor(ThreadPriority::High));
  }
  closedir(tasks);
}
