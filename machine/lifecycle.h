// The machine's life: start-up of its memory, chips and RSP, reset into the
// boot state, the emulation thread with its fault guard, and shutdown. The
// pause handshake and the hand-off of work to the emulation thread are
// core's (core/run_control.h); this is where the chips are put together.
#pragma once

#include <cstdint>
#include <string>

namespace Machine {

// Reserves the flat memory space, commits the ROM space, installs the
// memory map and the chips' event handlers, creates the RSP, and installs
// the default headless host when none is. False with the message to show
// when the program cannot go on.
bool InitMachine(std::string* message);
// Stops everything InitMachine started and releases the memory.
void ShutdownMachine();

// Stops the emulation thread, rebuilds the CPU, every chip and memory in
// the boot state of the loaded image and starts a new, paused emulation
// thread.
void ResetMachine();

// The processor and every chip in their reset state, the count at 0 and no
// event queued (memory untouched). Part of the reset; tests call it alone.
void ResetChips();

void StartEmulationThread();
void StopEmulationThread();
// For a process that is ending while the machine may still run (a lost
// display makes the window system end the process from under the event
// loop): stops the emulation thread before anything it uses is torn down.
// InitMachine installs it as an exit handler; an exit handler that needs
// the machine still, installed later and so run earlier, calls it first.
void StopAtExit();

// The emulation thread was ended by a host access fault (until the next
// reset).
bool Terminated();

// --- running a paused machine deterministically (tests, the headless runner)

// Lets the machine (paused first, if it runs) run until the count reaches
// `count` and waits until it has parked again. It stops earlier when something else pauses it
// (a report) or its thread ends (a host fault).
void RunUntilCount(uint64_t count);
// Runs a paused machine in steps of `step` counts until done() holds
// (looked at while parked), the count passes `limit`, a report pauses it or
// its thread ends. Whether done() held.
template <typename Done>
bool RunUntil(Done done, uint64_t limit, uint64_t step = 50000);
// From now on (this run and the next) the machine pauses itself just before
// retrace frames + 1, so the work of frame `frames` is complete (0: no such
// stop). Retraces are the machine's own count, which a reset starts at 0
// and a saved state brings along.
void StopAfterFrames(uint64_t frames);
// The run has paused itself after those frames (cleared by a new
// StopAfterFrames).
bool FramesDone();

// From now on (this run and the next) the machine also pauses itself once
// general register 30 is non-zero, the way CPU test programs report their
// verdict. It is looked at every kR30CheckPeriod counts, so the pause
// comes at most that much later.
inline constexpr uint64_t kR30CheckPeriod = 10000;
void StopWhenR30Set(bool on);
// The run has paused itself because register 30 was set.
bool StoppedByR30();

// The current count (the machine's time), read while it holds still.
uint64_t Count();

}  // namespace Machine

template <typename Done>
bool Machine::RunUntil(Done done, uint64_t limit, uint64_t step) {
  for (;;) {
    if (done()) return true;
    const uint64_t now = Count();
    if (now >= limit || Terminated()) return false;
    const uint64_t target = now + step;
    RunUntilCount(target);
    // Paused before the target: a report, which going on would only repeat.
    if (Count() < target) return done();
  }
}
