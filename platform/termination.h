// SIGTERM, SIGINT and SIGHUP as a request to end the program cleanly: the
// handler only records the signal and writes a byte to a pipe, which the
// program's event loop watches and answers by shutting down in order.
#pragma once

namespace Termination {

// Installs the handlers (once); false when the pipe cannot be made.
bool WatchSignals();
// The pipe's read end: readable once a signal has come; -1 before
// WatchSignals.
int ReadEnd();
// The first signal that came, or 0.
int Signal();

}  // namespace Termination
