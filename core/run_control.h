// How the emulation thread is held, released and handed work.
//
// One word gates the CPU loop: it is zero while the machine may simply run
// on. The loop loads it (relaxed) in every full pass; whoever sets a bit
// also lowers the loop's threshold (Events::RequestAttention), so the very
// next pass is a full one and sees it. Anything that wants the thread's
// attention sets a bit in it:
//   - a pause (the running flag of the menus, reports and the debugger);
//   - posted work: other threads never touch the machine themselves, they
//     Post() a function that the emulation thread runs at its next
//     instruction boundary while it runs;
//   - park requests: the window thread holds the thread still to read the
//     machine (RunWhileParked), without disturbing a pause.
// No machine thread ever waits for the emulation thread; only the window
// thread (and tests) wait for it to park.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/scheduler.h"

namespace Machine {

class RunGate {
 public:
  static constexpr uint32_t kPaused = 1;
  static constexpr uint32_t kPosted = 2;
  static constexpr uint32_t kParkRequest = 4;  // one per holder, counted from here up

  // The loop's load in a full pass: non-zero sends it to Checkpoint().
  uint32_t Word() const { return word_.load(std::memory_order_relaxed); }
  // For the threshold's refresh, which must see a bit set before the
  // threshold was last lowered (core/scheduler.h).
  uint32_t WordSeqCst() const { return word_.load(std::memory_order_seq_cst); }

  // The running flag as the menus, reports and the debugger see it.
  bool Running() const { return (word_.load() & kPaused) == 0; }
  void SetRunning(bool running) {
    if (running) {
      word_.fetch_and(~kPaused);
    } else {
      word_.fetch_or(kPaused);
      Events::RequestAttention();
    }
  }
  // Neither paused nor held: a parked thread may go on.
  bool MayRun() const { return (word_.load() & ~kPosted) == 0; }
  bool HasPosted() const { return (word_.load() & kPosted) != 0; }

  void SetPosted() {
    word_.fetch_or(kPosted);
    Events::RequestAttention();
  }
  void ClearPosted() { word_.fetch_and(~kPosted); }
  void AddParkRequest() {
    word_.fetch_add(kParkRequest);
    Events::RequestAttention();
  }
  void RemoveParkRequest() { word_.fetch_sub(kParkRequest); }

 private:
  std::atomic<uint32_t> word_{kPaused};
};

extern RunGate gate;

// --- any thread ---------------------------------------------------------------------

// Queues fn for the emulation thread, which runs it at its next instruction
// boundary while running (work posted to a paused machine waits for it to
// go on). Work still queued when emulation next starts is dropped: it
// belonged to the run that ended.
void Post(std::function<void()> fn);

// --- the emulation thread -----------------------------------------------------------

// Whether the calling thread runs the machine (the emulation thread, or a
// test stepping it on its own thread).
bool OnEmulationThread();
// Marks the calling thread as the one running the machine, for as long as
// the object lives.
class EmulationThreadScope {
 public:
  EmulationThreadScope();
  ~EmulationThreadScope();
  EmulationThreadScope(const EmulationThreadScope&) = delete;
  EmulationThreadScope& operator=(const EmulationThreadScope&) = delete;

 private:
  bool outer_;
};

// The loop found the gate word non-zero: runs posted work, parks while
// paused or held, and answers whether the loop goes on (false: it is being
// stopped).
bool Checkpoint();
// Runs the work posted so far, now.
void RunPosted();
// Drops queued work (emulation start).
void DropPosted();

// --- the window thread ----------------------------------------------------------------

// Set while the emulation thread must leave its loop.
extern std::atomic<bool> quit;

// Pauses: the thread parks after its instruction and stays parked until
// resumed. Reports and the debugger pause through here too.
void Pause();
// Sets the running flag and lets a parked thread go.
void Resume();
// Runs exactly one pass of a paused machine and waits until it parks again.
void Step();
// Resumes and waits until the emulation thread parks again (something
// paused it: a report, an event that stops a run) or ends.
void ResumeUntilNextPark();
// Waits until the emulation thread has parked or ended, without pausing it.
void WaitUntilStopped();
// Waits until something has paused the running machine (a report, an event
// that ends a run, a signal) and its thread has parked, or it has ended.
void WaitUntilPaused();
// Runs fn while the emulation thread is parked at an instruction boundary
// (or not running at all), then lets it go on as it was. For the window
// thread's reads of the machine; never called by machine threads.
void RunWhileParked(const std::function<void()>& fn);

// --- reports ----------------------------------------------------------------------

// Something the program did that the machine cannot do: the message, the
// machine's companions stopped (the RSP), the machine paused after the
// current instruction, and an open debugger refreshed.
void ReportAndPause(const std::string& text);
// What a report stops besides the CPU; set by the composition root.
extern void (*stopCompanionsOnReport)();
// A stop the debugger asked for (a breakpoint, a watchpoint): the message,
// the machine paused after the current instruction and an open debugger
// refreshed. The RSP's task is left as it is: it runs in turns with the
// CPU, so it holds still while the CPU does, and halting it would leave
// the program waiting for the end of a task that never comes.
void StopForDebugger(const std::string& text);

// --- the processor, as the layers below it see it ----------------------------------

// The CPU's program counter, for reports and log lines; 0 until the
// composition root points it at the CPU's.
uint32_t ProgramCounter();
void SetProgramCounterSource(const uint32_t* pc);

// --- for the lifecycle ----------------------------------------------------------------

// The emulation thread's life as the waits above see it. RequestQuit makes
// it leave its loop at the next pass, parked or not.
void RequestQuit();
void MarkThreadStarted();
void MarkThreadEnded();
bool ThreadAlive();

}  // namespace Machine
