#include "machine/lifecycle.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "audio/console_audio.h"
#include "core/host.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "core/symbols.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/interpreter.h"
#include "hw/ai.h"
#include "hw/cart_save.h"
#include "hw/isviewer.h"
#include "hw/pi.h"
#include "hw/ri.h"
#include "hw/si.h"
#include "hw/vi.h"
#include "machine/headless_host.h"
#include "machine/memory_map.h"
#include "machine/rom_image.h"
#include "platform/fault_guard.h"
#include "platform/thread.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"

namespace Machine {

namespace {

// Never destroyed: a thread object whose destructor joined a thread that
// never stops would hang the process at exit. The process's end stops the
// thread first (StopAtExit).
Thread& EmulationThread() {
  static Thread* thread = new Thread;
  return *thread;
}
bool started = false;  // window thread only

std::atomic<bool> terminated{false};

// The retrace after which a run ends (0: none). Set while the emulation
// thread is parked or not running.
uint64_t framesToRun = 0;
// The queued StopRun ends the frames of a run (not a test's count).
bool stopEndsFrames = false;
// The run has paused itself after its frames.
std::atomic<bool> framesDone{false};
// Runs end when register 30 is set (parked or not running), and one did.
bool watchR30 = false;
std::atomic<bool> stoppedByR30{false};

void EmulationThreadBody() {
  EmulationThreadScope scope;
  FaultGuard::FaultRecord fault;
  if (!FaultGuard::Run([] { Cpu::RunCpu(); }, &fault)) {
    const std::string message = Memory::FaultMessage(fault.address, cpu.PC, "");
    // The loop was left from the middle of a pass: Random's register gets
    // its value, as whenever the loop holds still.
    Cop0::HoldRandom();
    terminated.store(true);
    UI().ShowMessage(message, "Fatal Non-recoverable Error", MessageOwner::None);
  }
  // However the thread ends, what the game saved reaches its file.
  CartSave::Flush();
  MarkThreadEnded();
}

void StopRun() {
  Events::PopEvent();
  if (stopEndsFrames) framesDone.store(true);
  Pause();
  // The stop takes no pass of its own: an event of the machine due now is
  // delivered in this pass, as it would be without the stop, so where a run
  // is stopped never changes what the machine does.
  if (Events::nextEventTime <= Events::count) Events::DeliverNextEvent();
}

// Test programs set register 30 once they know their verdict; looking
// between two instructions every so often costs next to nothing.
void CheckR30() {
  Events::PopEvent();
  if (cpu.GPR[30] != 0) {
    stoppedByR30.store(true);
    Pause();
  } else {
    Events::ScheduleEvent(Events::count + kR30CheckPeriod, Events::Event::RunCheck);
  }
  // Like the stop, the look takes no pass of its own: an event due now is
  // delivered in this pass, so watching never changes what the machine does.
  if (Events::nextEventTime <= Events::count) Events::DeliverNextEvent();
}

// After the last retrace wanted, the machine runs the rest of that frame and
// stops just before the next retrace, so the frame's work is complete.
void OnRetrace(uint64_t retraces) {
  CartSave::OnFrame();
  if (framesToRun == 0 || retraces != framesToRun) return;
  stopEndsFrames = true;
  Events::ScheduleEvent(Events::count + VI::kRetracePeriod - 1, Events::Event::StopRun);
}

}  // namespace

void StopAtExit() {
  if (!started) return;
  RequestQuit();
  EmulationThread().Join();
  started = false;
  Rsp::Halt();
}

bool InitMachine(std::string* message) {
  if (!Memory::ReserveFlatSpace()) {
    *message = "Unable to allocate flat memory space, Project Morvane cannot continue!";
    return false;
  }
  if (!Memory::CommitRomSpace() || !Memory::CommitSramSpace()) {
    *message = "Unable to allocate ROM space, Project Morvane cannot continue!";
    Memory::ReleaseFlatSpace();
    return false;
  }
  InstallMemoryMap();
  MI::InstallEventHandlers();
  Cop0::Install();
  VI::Install();
  Rsp::Install();
  Events::SetHandler(Events::Event::StopRun, StopRun);
  Events::SetHandler(Events::Event::RunCheck, CheckR30);
  VI::retraceObserver = OnRetrace;
  SetProgramCounterSource(&cpu.PC);
  stopCompanionsOnReport = Rsp::Halt;
  if (!HostInstalled()) SetHost(&DefaultHost());
  Rsp::Create();
  static const bool atExitInstalled = std::atexit(StopAtExit) == 0;
  (void)atExitInstalled;
  return true;
}

void ShutdownMachine() {
  StopEmulationThread();
  Rsp::Destroy();
  Memory::ReleaseFlatSpace();
  Symbols::ClearSymbols();
}

void ResetMachine() {
  GetHost().Display().ResetPicture();
  StopEmulationThread();
  Memory::ClearMemoryMap();
  ResetChips();
  // The debug port answers only where the image leaves room for it.
  IsViewer::SetPresent(Rom::loadedLength <= IsViewer::kFirst - Memory::kRomBase);
  Memory::RecommitPieces();
  Memory::AddRegisterRanges();
  // The cartridge's header and boot code run from DMEM, as the console's
  // boot ROM leaves them.
  Memory::CopyBlock(0xA4000000, 0xB0000000, 4096);
  Memory::PokeWord(0x80000300, 1);
  terminated.store(false);
  StartEmulationThread();
  EmulationThread().Resume();
}

void ResetChips() {
  cpu.Reset();
  Events::count = 0;
  Events::ClearEvents();
  MI::state.Reset();
  PI::state.Reset();
  VI::state.Reset();
  AI::state.Reset();
  SI::state.Reset();
  RI::state.Reset();
  Rsp::Reset();
  Rdp::state.Reset();
}

void StartEmulationThread() {
  if (started) return;
  GetHost().EmulationStarting();
  quit.store(false);
  GetHost().Display().ResetPicture();
  Events::ClearEvents();
  VI::ScheduleFirstRetrace();
  if (watchR30) Events::ScheduleEvent(Events::count + kR30CheckPeriod, Events::Event::RunCheck);
  stoppedByR30.store(false);
  // Work posted for the run that ended (a late log line, a completion of
  // its audio) must not reach this one.
  DropPosted();
  Pause();
  framesDone.store(false);
  stopEndsFrames = false;
  MarkThreadStarted();
  EmulationThread().Create(EmulationThreadBody, /*suspended=*/true);
  EmulationThread().SetPriority(ThreadPriority::TimeCritical);
  started = true;
}

void StopEmulationThread() {
  if (!started) return;
  RequestQuit();
  EmulationThread().Join();
  started = false;
  Rsp::Halt();
  GetHost().EmulationStopped();
}

bool Terminated() { return terminated.load(); }

void RunUntilCount(uint64_t count) {
  if (!ThreadAlive()) return;
  // Paused first: a machine that runs could reach the stop before the wait
  // for it begins.
  Pause();
  WaitUntilStopped();
  RunWhileParked([count] {
    stopEndsFrames = false;
    Events::CancelEvent(Events::Event::StopRun);
    Events::ScheduleEvent(count, Events::Event::StopRun);
  });
  ResumeUntilNextPark();
  RunWhileParked([] { Events::CancelEvent(Events::Event::StopRun); });
}

void StopAfterFrames(uint64_t frames) {
  RunWhileParked([frames] {
    framesToRun = frames;
    framesDone.store(false);
  });
}

bool FramesDone() { return framesDone.load(); }

void StopWhenR30Set(bool on) {
  RunWhileParked([on] {
    watchR30 = on;
    Events::CancelEvent(Events::Event::RunCheck);
    stoppedByR30.store(false);
    if (on && started) {
      Events::ScheduleEvent(Events::count + kR30CheckPeriod, Events::Event::RunCheck);
    }
  });
}

bool StoppedByR30() { return stoppedByR30.load(); }

uint64_t Count() {
  uint64_t count = 0;
  RunWhileParked([&count] { count = Events::count; });
  return count;
}

}  // namespace Machine
