// The machine's life: start-up of its memory and RSP, reset into the boot
// state, the emulation thread with its pause handshake and fault guard, and
// shutdown.
//
// Pause handshake: clearing shell.emulationRunning makes the emulation
// thread finish its instruction, acknowledge by parking (a state others can
// wait for) and wait for the resume event. Other machine threads that
// need the emulation thread parked (to queue an interrupt) use
// RunWhileParked, which holds it with a park request and lets it go on as
// it was; the emulation thread itself never waits for its own
// acknowledgement, and while it waits for another machine thread it keeps
// acknowledging pause requests (WaitHonouringPauses).
#pragma once

#include <atomic>
#include <functional>
#include <string>

class AutoResetEvent;
class ManualResetEvent;

namespace Machine {

// Reserves the flat memory space, commits the ROM space, creates the RSP
// and the emulation events. False with the message to show when the
// program cannot go on.
bool InitMachine(std::string* message);
// Stops everything InitMachine started and releases the memory.
void ShutdownMachine();

// Stops the emulation thread, rebuilds the CPU state and memory in the boot
// state of the loaded image and starts a new, parked emulation thread.
void ResetMachine();

void StartEmulationThread();
void StopEmulationThread();
bool EmulationThreadStarted();

// Window-thread controls.
// Clears the running flag; the thread parks after its instruction and stays
// parked until resumed, even when another thread is holding it still at that
// moment. Everything that pauses the machine goes through here.
void Pause();
void Resume();  // sets the running flag and releases the thread
// Runs exactly one pass of a parked machine and waits until it parks again.
void Step();
// Pauses and waits until the emulation thread has parked (or is not running
// at all), so its state can be read.
void PauseAndWait();

// Emulation thread: acknowledge a pause and wait to be resumed.
void Park();
// Set to make a parked emulation thread leave its loop.
extern std::atomic<bool> quit;

bool OnEmulationThread();
// Runs fn while the emulation thread is parked at an instruction boundary
// (or not running at all), then lets it go on as it was. On the emulation
// thread itself fn runs at once.
void RunWhileParked(const std::function<void()>& fn);
// Emulation thread: waits for an event of another machine thread while
// still acknowledging pause requests, so that thread can park us while we
// wait for it.
void WaitHonouringPauses(AutoResetEvent& event);
void WaitHonouringPauses(ManualResetEvent& event);
// One round of such a wait: on the emulation thread, parks while a pause or
// park request stands. False when the thread is being stopped and the wait
// should give up.
bool HonourPause();

// A report of something the program did that the machine cannot do: the
// message, beforePause (the CPU's reports stop the RSP there), the machine
// paused after the current instruction, and an open debugger refreshed.
void ReportAndPause(const std::string& text, void (*beforePause)() = nullptr);

// The emulation thread was ended by a host access fault (until the next
// reset); the message it showed.
bool Terminated();
std::string TerminationMessage();

}  // namespace Machine
