// Priorities are best effort: asked for, taken as far as the system
// allows, and a refusal is never an error.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/thread.h"

namespace {

TEST(PermittedNice, AsFarAsTheLimitAllows) {
  struct Case {
    int wanted, current;
    unsigned long long limit;
    int result;
  } cases[] = {
      {-10, 0, 0, 0},        // no limit granted: stay
      {-10, 0, 20, 0},       // the limit's floor is nice 0: nothing better
      {-10, 0, 25, -5},      // part of the way
      {-10, 0, 30, -10},     // all of it
      {-10, 0, 40, -10},     // more than enough
      {-10, 0, ~0ull, -10},  // unlimited
      {-5, -8, 30, -8},      // already better than asked: kept
      {-10, -3, 25, -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PermittedNice(c.wanted, c.current, c.limit), c.result)
        << c.wanted << " from " << c.current << " with limit " << c.limit;
  }
}

int NiceOf(long tid) { return getpriority(PRIO_PROCESS, static_cast<id_t>(tid)); }
long Tid() { return syscall(SYS_gettid); }

// Nice values seen after RaiseProcessPriority: the calling thread's, a
// second thread's that was running already, and that of a thread started
// afterwards asking for time-critical priority.
struct Seen {
  int caller = 99, other = 99, critical = 99;
};

Seen RaiseAndLook() {
  Seen seen;
  std::atomic<long> otherTid{0};
  std::atomic<bool> release{false};
  std::thread other([&] {
    otherTid = Tid();
    while (!release.load()) std::this_thread::yield();
  });
  while (otherTid.load() == 0) std::this_thread::yield();
  RaiseProcessPriority();
  seen.caller = NiceOf(Tid());
  seen.other = NiceOf(otherTid.load());
  release = true;
  other.join();
  Thread thread;
  if (thread.Create([&] { seen.critical = NiceOf(Tid()); }, /*suspended=*/true)) {
    thread.SetPriority(ThreadPriority::TimeCritical);
    thread.Resume();
    thread.Join();
  }
  return seen;
}

// Runs a scenario in a child process (priorities only ever go one way
// without privileges, and the test process keeps its own). The child
// prepares itself with `setUp` (false: the system here cannot arrange
// it), then raises and reports what it saw through a pipe.
enum class Outcome { Seen, CannotSetUp, Failed };
Outcome InChild(bool (*setUp)(), Seen* seen) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return Outcome::Failed;
  const pid_t child = fork();
  if (child < 0) return Outcome::Failed;
  if (child == 0) {
    close(pipeEnds[0]);
    if (setpriority(PRIO_PROCESS, 0, 0) != 0 || !setUp()) _exit(10);
    const Seen result = RaiseAndLook();
    const bool sent = write(pipeEnds[1], &result, sizeof result) == sizeof result;
    _exit(sent ? 0 : 11);
  }
  close(pipeEnds[1]);
  const bool got = read(pipeEnds[0], seen, sizeof *seen) == sizeof *seen;
  close(pipeEnds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Outcome::Failed;
  if (WEXITSTATUS(status) == 10) return Outcome::CannotSetUp;
  return WEXITSTATUS(status) == 0 && got ? Outcome::Seen : Outcome::Failed;
}

bool BecomeNobody() { return setgid(65534) == 0 && setuid(65534) == 0; }

TEST(ProcessPriority, AsFarAsTheSystemAllowsAndSilentlyNoFurther) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the children their privileges";
  struct Case {
    const char* what;
    bool (*setUp)();
    Seen expected;
  } cases[] = {
      {"privileged: everything asked for", [] { return true; }, {-5, -5, -10}},
      {"unprivileged without allowance: refused, unchanged",
       [] {
         const rlimit none{0, 0};
         return setrlimit(RLIMIT_NICE, &none) == 0 && BecomeNobody();
       },
       {0, 0, 0}},
      {"unprivileged, allowed down to -3: that far",
       [] {
         const rlimit some{23, 23};
         return setrlimit(RLIMIT_NICE, &some) == 0 && BecomeNobody();
       },
       {-3, -3, -3}},
  };
  for (const Case& c : cases) {
    Seen seen;
    const Outcome outcome = InChild(c.setUp, &seen);
    if (outcome == Outcome::CannotSetUp) {
      // Raising RLIMIT_NICE needs CAP_SYS_RESOURCE, which containers drop.
      std::printf("skipped here: %s\n", c.what);
      continue;
    }
    ASSERT_EQ(outcome, Outcome::Seen) << c.what;
    EXPECT_EQ(seen.caller, c.expected.caller) << c.what;
    EXPECT_EQ(seen.other, c.expected.other) << c.what;
    EXPECT_EQ(seen.critical, c.expected.critical) << c.what;
  }
}

}  // namespace
