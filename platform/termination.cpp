/*
 * A self-pipe: the handler records the first signal and writes one byte to a non-blocking pipe
 * that the event loop polls, so no other work happens inside the handler.
 */
#include "platform/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace Termination {

namespace {

int pipeEnds[2] = {-1, -1};
std::atomic<int> firstSignal{0};

void OnSignal(int signal) {
  int expected = 0;
  // Swaps only while the value is 0, so a SIGINT after a SIGTERM still reports SIGTERM.
  firstSignal.compare_exchange_strong(expected, signal);
  const char byte = 1;
  // Only async-signal-safe calls here; a full pipe already says enough.
  const ssize_t written = write(pipeEnds[1], &byte, 1);
  (void)written;
}

}  // namespace

bool WatchSignals() {
  // Later calls keep the existing pipe and handlers.
  if (pipeEnds[0] >= 0) return true;
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  return true;
}

int ReadEnd() { return pipeEnds[0]; }

int Signal() { return firstSignal.load(); }

}  // namespace Termination
