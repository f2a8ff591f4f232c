// Coprocessor 0 of the main processor: exception entry and return,
// Count/Compare, and the COP0 and TLB instructions. The MI's interrupt
// lines (core/interrupts.h) reach the processor through here.
#pragma once

#include <cstdint>

namespace Cop0 {

// --- exceptions -------------------------------------------------------------

inline constexpr uint32_t kInterrupt = 0;
inline constexpr uint32_t kOverflow = 12;
inline constexpr uint32_t kTrap = 13;

void TakeException(uint32_t code);
void ArithmeticOverflow();
void TrapException();
void ReturnFromException();  // ERET

// --- COP0 and TLB instructions ---------------------------------------------

uint32_t ReadRegister(int number);             // MFC0
void WriteRegister(int number, uint32_t value);  // MTC0
void TlbRead();                                // TLBR
void TlbWriteIndexed();                        // TLBWI
void TlbProbe();                               // TLBP

// --- Random -----------------------------------------------------------------
//
// Random counts down once per pass of the interpreter loop, from
// Cpu::kRandomTop to Wired and round again. The loop does not count it:
// while it runs, the register keeps the value Random had at one count (the
// base) and a read works the value out from the passes since. Whenever the
// loop holds still (parked, or not running) the register holds Random's
// value itself, for the debugger, save states and tests.

// The loop runs on from here: passes are counted from the current count.
void ResumeRandom();
// The loop holds still: the register takes Random's current value.
void HoldRandom();
// Random's current value.
uint32_t Random();

// --- the timer --------------------------------------------------------------

// The Count/Compare event: raises IP7, or buffers it while Status masks it.
void CompareInterrupt();
// After MTC0 Compare.
void CompareWritten();
// Re-queues a buffered timer interrupt that Status now lets through.
void PerformBufferedTimer();

// Installs the Compare event's handler and the processor's side of the MI
// lines.
void Install();

}  // namespace Cop0
