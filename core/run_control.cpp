#include "core/run_control.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"

namespace Machine {

RunGate gate;
std::atomic<bool> quit{false};
void (*stopCompanionsOnReport)() = nullptr;

namespace {

const uint32_t* programCounter = nullptr;

thread_local bool onEmulationThread = false;

std::mutex postMutex;
std::vector<std::function<void()>> posted;

// Whether the emulation thread is alive and parked, for the window thread's
// waits. parkGeneration counts parks, so a step can wait for the next one.
std::mutex parkMutex;
std::condition_variable parkChanged;
bool threadAlive = false;
bool parked = false;
bool stepReleased = false;
uint64_t parkGeneration = 0;

// Emulation thread: parks until resumed, released for one step, or told to
// quit. Posted work does not wake a paused machine; it waits until the
// machine goes on. False when the thread is to leave its loop.
bool Park() {
  std::unique_lock<std::mutex> lock(parkMutex);
  if (quit.load()) return false;
  if (gate.MayRun()) return true;
  parked = true;
  ++parkGeneration;
  parkChanged.notify_all();
  auto released = [] { return gate.MayRun() || quit.load() || stepReleased; };
  while (!released()) {
    parkChanged.wait(lock);
    // Woken but held: a pause may have come meanwhile from where nobody can
    // notify (a signal handler), after a waiter last looked. It looks again.
    if (!released()) parkChanged.notify_all();
  }
  stepReleased = false;
  parked = false;
  return !quit.load();
}

}  // namespace

// --- posting ------------------------------------------------------------------------

void Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(postMutex);
    posted.push_back(std::move(fn));
  }
  gate.SetPosted();
}

void RunPosted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postMutex);
    batch.swap(posted);
    gate.ClearPosted();
  }
  for (auto& fn : batch) fn();
}

void DropPosted() {
  std::lock_guard<std::mutex> lock(postMutex);
  posted.clear();
  gate.ClearPosted();
}

// --- the emulation thread -----------------------------------------------------------

bool OnEmulationThread() { return onEmulationThread; }

EmulationThreadScope::EmulationThreadScope() : outer_(onEmulationThread) { onEmulationThread = true; }
EmulationThreadScope::~EmulationThreadScope() { onEmulationThread = outer_; }

bool Checkpoint() {
  for (;;) {
    if (quit.load()) return false;
    if (gate.HasPosted()) {
      RunPosted();
      continue;
    }
    if (gate.MayRun()) return true;
    if (!Park()) return false;
    // Resumed, or released for one step: work posted meanwhile comes first,
    // then the pass. A stepped pass finds the gate closed again after it.
    if (gate.HasPosted()) RunPosted();
    return !quit.load();
  }
}

// --- the window thread --------------------------------------------------------------

void Pause() { gate.SetRunning(false); }

void Resume() {
  std::lock_guard<std::mutex> lock(parkMutex);
  gate.SetRunning(true);
  parkChanged.notify_all();
}

void Step() {
  if (gate.Running()) return;
  std::unique_lock<std::mutex> lock(parkMutex);
  if (!threadAlive) return;
  // Wait for the park that answers an earlier pause, then release one pass
  // and wait for the park that follows it.
  parkChanged.wait(lock, [] { return parked || !threadAlive; });
  if (!threadAlive) return;
  const uint64_t generation = parkGeneration;
  stepReleased = true;
  parkChanged.notify_all();
  parkChanged.wait(lock, [generation] { return parkGeneration != generation || !threadAlive; });
}

void ResumeUntilNextPark() {
  std::unique_lock<std::mutex> lock(parkMutex);
  if (!threadAlive) return;
  const uint64_t generation = parkGeneration;
  gate.SetRunning(true);
  parkChanged.notify_all();
  parkChanged.wait(lock, [generation] { return parkGeneration != generation || !threadAlive; });
}

void WaitUntilStopped() {
  std::unique_lock<std::mutex> lock(parkMutex);
  parkChanged.wait(lock, [] { return parked || !threadAlive; });
}

void WaitUntilPaused() {
  std::unique_lock<std::mutex> lock(parkMutex);
  parkChanged.wait(lock, [] { return (parked && !gate.Running()) || !threadAlive; });
}

void RunWhileParked(const std::function<void()>& fn) {
  if (onEmulationThread) {
    fn();
    return;
  }
  // The park request holds the thread without touching the running flag, so
  // a pause asked for meanwhile stays. Holders take turns on the mutex, and
  // the thread cannot leave its park while one holds it.
  std::unique_lock<std::mutex> lock(parkMutex);
  gate.AddParkRequest();
  parkChanged.wait(lock, [] { return parked || !threadAlive; });
  fn();
  gate.RemoveParkRequest();
  parkChanged.notify_all();
}

// --- reports ------------------------------------------------------------------------

void ReportAndPause(const std::string& text) {
  UI().ShowMessage(text, "", MessageOwner::None);
  if (stopCompanionsOnReport != nullptr) stopCompanionsOnReport();
  Pause();
  if (shell.debuggerOpen.load()) UI().PostCommand(Command::RefreshDebuggerWindows);
}

void StopForDebugger(const std::string& text) {
  UI().ShowMessage(text, "", MessageOwner::None);
  Pause();
  if (shell.debuggerOpen.load()) UI().PostCommand(Command::RefreshDebuggerWindows);
}

// --- the processor ------------------------------------------------------------------

uint32_t ProgramCounter() { return programCounter != nullptr ? *programCounter : 0; }
void SetProgramCounterSource(const uint32_t* pc) { programCounter = pc; }

// --- lifecycle ----------------------------------------------------------------------

void RequestQuit() {
  std::lock_guard<std::mutex> lock(parkMutex);
  quit.store(true);
  gate.SetRunning(false);
  parkChanged.notify_all();
}

void MarkThreadStarted() {
  std::lock_guard<std::mutex> lock(parkMutex);
  threadAlive = true;
  parked = false;
  stepReleased = false;
}

void MarkThreadEnded() {
  std::lock_guard<std::mutex> lock(parkMutex);
  threadAlive = false;
  parked = false;
  parkChanged.notify_all();
}

bool ThreadAlive() {
  std::lock_guard<std::mutex> lock(parkMutex);
  return threadAlive;
}

}  // namespace Machine
