#include "core/lifecycle.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/commands.h"
#include "core/host_hooks.h"
#include "core/memory.h"
#include "core/shell_flags.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "cpu/interpreter.h"
#include "debugger/symbols.h"
#include "hw/ai.h"
#include "hw/register_map.h"
#include "hw/register_store.h"
#include "platform/events.h"
#include "platform/fault_guard.h"
#include "platform/thread.h"
#include "platform/user_interface.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"
#include "video/display.h"

namespace Machine {

std::atomic<bool> quit{false};

namespace {

AutoResetEvent resumeEvent;
Thread emulationThread;
bool started = false;  // window thread only

// Whether the emulation thread is alive and parked, so that other threads
// can act on the machine while it holds still.
std::mutex parkMutex;
std::condition_variable parkChanged;
bool threadAlive = false;
bool parked = false;
uint64_t parkGeneration = 0;

std::atomic<bool> terminated{false};
std::mutex terminationMutex;
std::string terminationMessage;

thread_local bool onEmulationThread = false;

// Lets a parked thread go. It counts as running from here on, though it may
// not have woken yet: a pause that follows at once must wait for its next
// park, not take this one for it. Called with parkMutex held.
void ReleaseParked() {
  parked = false;
  resumeEvent.Signal();
}

void EmulationThreadBody() {
  onEmulationThread = true;
  FaultGuard::FaultRecord fault;
  if (!FaultGuard::Run([] { Cpu::RunCpu(); }, &fault)) {
    const std::string message = Memory::FaultMessage(fault.address, cpu.PC, "");
    {
      std::lock_guard<std::mutex> lock(terminationMutex);
      terminationMessage = message;
    }
    terminated.store(true);
    UI().ShowMessage(message, "Fatal Non-recoverable Error", MessageOwner::None);
  }
  std::lock_guard<std::mutex> lock(parkMutex);
  threadAlive = false;
  parked = false;
  parkChanged.notify_all();
}

void ResetCpuState() {
  std::memset(cpu.GPR, 0, sizeof cpu.GPR);
  std::memset(cpu.GPRUpper, 0, sizeof cpu.GPRUpper);
  std::memset(cpu.FPR, 0, sizeof cpu.FPR);
  // The boot ROM leaves these behind for the cartridge's boot code.
  cpu.GPR[19] = 0;           // S3
  cpu.GPR[20] = 1;           // S4
  cpu.GPR[21] = 0;           // S5
  cpu.GPR[22] = 0x3F;        // S6
  cpu.GPR[23] = 0;           // S7
  cpu.GPR[29] = 0x00400000;  // SP
  cpu.PC = 0xA4000040;
  cpu.HI = cpu.LO = cpu.HIUpper = cpu.LOUpper = 0;
  Cop0::Reset();
  std::memset(cpu.FCR, 0, sizeof cpu.FCR);
  cpu.FCR[0] = 0x00000511;
}

}  // namespace

bool InitMachine(std::string* message) {
  if (!Memory::ReserveFlatSpace()) {
    *message = "Unable to allocate flat memory space, Project Morvane cannot continue!";
    return false;
  }
  if (!Memory::CommitRomSpace()) {
    *message = "Unable to allocate ROM space, Project Morvane cannot continue!";
    Memory::ReleaseFlatSpace();
    return false;
  }
  Rsp::Create();
  return true;
}

void ShutdownMachine() {
  StopEmulationThread();
  Rsp::Destroy();
  Memory::ReleaseFlatSpace();
  Symbols::ClearSymbols();
}

void ResetMachine() {
  Video::display.depth.store(8);
  StopEmulationThread();
  Memory::ClearMemoryMap();
  ResetCpuState();
  ResetRegisterStore();
  cpu.dma = PendingDma{};
  Rsp::Reset();
  Rdp::Reset();
  Memory::RecommitPieces();
  Hw::AddRegisterRanges();
  // The cartridge's header and boot code run from DMEM, as the console's
  // boot ROM leaves them.
  Memory::CopyBlock(0xA4000000, 0xB0000000, 4096);
  Memory::PokeWord(0x80000300, 1);
  cpu.branchTarget = 0;
  cpu.delayState = 0;
  terminated.store(false);
  StartEmulationThread();
  emulationThread.Resume();
}

void StartEmulationThread() {
  if (started) return;
  if (hostHooks.emulationStarting) hostHooks.emulationStarting();
  quit.store(false);
  Video::ResetPicture();
  Events::ClearEvents();
  Events::ScheduleEvent(cpu.Count + Cop0::kRetracePeriod, Cop0::ViInterrupt);
  AI::ResumeQueue();
  shell.emulationRunning.store(false);
  {
    std::lock_guard<std::mutex> lock(parkMutex);
    threadAlive = true;
    parked = false;
  }
  // The old thread's last hand-over must not reach the new one.
  resumeEvent.Reset();
  emulationThread.Create(EmulationThreadBody, /*suspended=*/true);
  emulationThread.SetPriority(ThreadPriority::TimeCritical);
  started = true;
}

void StopEmulationThread() {
  if (!started) return;
  {
    std::lock_guard<std::mutex> lock(parkMutex);
    quit.store(true);
    shell.emulationRunning.store(false);
    resumeEvent.Signal();
  }
  emulationThread.Join();
  started = false;
  Rsp::Halt();
  if (hostHooks.emulationStopped) hostHooks.emulationStopped();
}

bool EmulationThreadStarted() { return started; }

void Pause() { shell.emulationRunning.store(false); }

// The resume event is signalled only for a parked thread: a signal nobody
// waits for would stay pending and let the next pause run one pass too many.
void Resume() {
  std::lock_guard<std::mutex> lock(parkMutex);
  shell.emulationRunning.store(true);
  if (parked && shell.emulationRunning.MayRun()) ReleaseParked();
}

void Step() {
  if (shell.emulationRunning.load()) return;
  std::unique_lock<std::mutex> lock(parkMutex);
  if (!threadAlive) return;
  // Wait for the park that answers an earlier pause, then release one pass
  // and wait for the park that follows it.
  parkChanged.wait(lock, [] { return parked || !threadAlive; });
  const uint64_t generation = parkGeneration;
  ReleaseParked();
  parkChanged.wait(lock, [generation] { return parkGeneration != generation || !threadAlive; });
}

void PauseAndWait() {
  Pause();
  std::unique_lock<std::mutex> lock(parkMutex);
  parkChanged.wait(lock, [] { return parked || !threadAlive; });
}

void Park() {
  {
    std::lock_guard<std::mutex> lock(parkMutex);
    // Resumed (or told to quit) since the flag was looked at: go on.
    if (shell.emulationRunning.MayRun() || quit.load()) return;
    parked = true;
    ++parkGeneration;
  }
  parkChanged.notify_all();
  resumeEvent.Wait();
  // Blocks while another thread is still acting on the parked machine.
  std::lock_guard<std::mutex> lock(parkMutex);
  parked = false;
}

bool OnEmulationThread() { return onEmulationThread; }

void RunWhileParked(const std::function<void()>& fn) {
  // On the emulation thread, or already inside a parked section of this
  // thread, the machine holds still as it is.
  thread_local bool insideParkedSection = false;
  if (onEmulationThread || insideParkedSection) {
    fn();
    return;
  }
  // The park request holds the thread without touching the running flag, so
  // a pause asked for meanwhile stays; actions of several threads take turns
  // on parkMutex.
  std::unique_lock<std::mutex> lock(parkMutex);
  insideParkedSection = true;
  shell.emulationRunning.AddParkRequest();
  parkChanged.wait(lock, [] { return parked || !threadAlive; });
  fn();
  shell.emulationRunning.RemoveParkRequest();
  insideParkedSection = false;
  if (parked && shell.emulationRunning.MayRun() && !quit.load()) ReleaseParked();
}

bool HonourPause() {
  // Other threads just keep waiting: a machine being stopped is no reason
  // for them to stop waiting for the RSP or the audio.
  if (!onEmulationThread) return true;
  if (!shell.emulationRunning.MayRun()) {
    if (quit.load()) return false;
    Park();
  }
  return !quit.load();
}

template <typename Event>
void WaitHonouringPausesImpl(Event& event) {
  using namespace std::chrono_literals;
  while (!event.WaitFor(1ms)) {
    if (!HonourPause()) return;
  }
}

void WaitHonouringPauses(AutoResetEvent& event) { WaitHonouringPausesImpl(event); }
void WaitHonouringPauses(ManualResetEvent& event) { WaitHonouringPausesImpl(event); }

void ReportAndPause(const std::string& text, void (*beforePause)()) {
  UI().ShowMessage(text, "", MessageOwner::None);
  if (beforePause != nullptr) beforePause();
  Pause();
  if (shell.debuggerOpen.load()) UI().PostCommand(Command::RefreshDebuggerWindows);
}

bool Terminated() { return terminated.load(); }

std::string TerminationMessage() {
  std::lock_guard<std::mutex> lock(terminationMutex);
  return terminationMessage;
}

}  // namespace Machine
