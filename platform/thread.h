// A thread that can be created suspended and resumed later, with best-effort
// priorities (a system that refuses a priority is not an error).
#pragma once

#include <functional>
#include <memory>
#include <thread>

enum class ThreadPriority { Normal, High, TimeCritical };

class Thread {
 public:
  Thread() = default;
  ~Thread();  // joins a thread that is still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts a thread that runs body; with suspended set it waits for Resume()
  // before entering body. False when the system cannot start a thread.
  bool Create(std::function<void()> body, bool suspended = false);
  void Resume();
  void Join();
  bool Joinable() const { return thread_.joinable(); }
  // Applied when the thread passes its start gate: call before Resume().
  void SetPriority(ThreadPriority priority);

 private:
  struct StartGate;
  std::thread thread_;
  std::shared_ptr<StartGate> gate_;
};

// Best effort for the calling thread.
void SetCurrentThreadPriority(ThreadPriority priority);

// Best effort for every thread the process has now (threads started later
// take their starter's priority): the whole program a step above the
// desktop's other programs. A refusal changes nothing and says nothing.
void RaiseProcessPriority();

// The nice value to ask for when `wanted` is refused: the lowest the soft
// RLIMIT_NICE lets an unprivileged thread take (20 - limit), when that is
// still better than `current`; otherwise `current`.
int PermittedNice(int wanted, int current, unsigned long long rlimitNice);
