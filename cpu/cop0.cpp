#include "cpu/cop0.h"

#include <cstdio>

#include "core/interrupts.h"
#include "core/mmio_log.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"

namespace Cop0 {

namespace {

uint32_t& Reg(int number) { return cpu.COP0[number]; }

void Log(const char* text, uint32_t value = 0) { Mmio::LogMmioAccess(Mmio::Write, text, value); }

constexpr uint64_t kUpperWord = 0xFFFFFFFF00000000ull;

// Emulation thread (other threads read the register only while it holds
// still, when live is false).
bool randomLive = false;
uint64_t randomBase = 0;

// Random `passes` passes after it held `value`: down to Wired, then back to
// the top and round again. With Wired above the top it wraps through zero
// first, as the register always has.
uint32_t RandomAfter(uint32_t value, uint64_t passes, uint32_t wired) {
  const uint32_t toWired = value - wired;
  if (passes <= toWired) return value - static_cast<uint32_t>(passes);
  const uint64_t cycle = uint64_t{static_cast<uint32_t>(Cpu::kRandomTop - wired)} + 1;
  return Cpu::kRandomTop - static_cast<uint32_t>((passes - toWired - 1) % cycle);
}

}  // namespace

// --- Random ------------------------------------------------------------------------

void ResumeRandom() {
  randomBase = Events::count;
  randomLive = true;
}

void HoldRandom() {
  Reg(Cop0Reg::Random) = Random();
  randomLive = false;
}

uint32_t Random() {
  if (!randomLive) return Reg(Cop0Reg::Random);
  return RandomAfter(Reg(Cop0Reg::Random), Events::count - randomBase, Reg(Cop0Reg::Wired));
}

// --- exceptions --------------------------------------------------------------

void TakeException(uint32_t code) {
  Log("+++ Exeception Generated", code);
  uint32_t& status = Reg(Cop0Reg::Status);
  if (code == kInterrupt) {
    if (!(status & StatusBit::IE) || (status & (StatusBit::EXL | StatusBit::ERL))) return;
  } else if (code != kOverflow && code != kTrap) {
    return;
  }
  uint32_t& cause = Reg(Cop0Reg::Cause);
  if (!(status & StatusBit::EXL)) {
    cause = (cause & 0x0000FF00) | (code << 2);
    if (cpu.delayState != 0) {
      // The exception hit a delay slot: return to the branch, whose target
      // is dropped and taken again when the branch re-runs.
      cpu.delayState = 0;
      cause |= CauseBit::BD;
      Reg(Cop0Reg::EPC) = cpu.PC - 4;
    } else {
      Reg(Cop0Reg::EPC) = cpu.PC;
    }
  } else {
    cause = (cause & 0x8000FF00) | (code << 2);
    // EPC and BD stay, but a delay slot's branch target is dropped all the
    // same: the vector runs next.
    cpu.delayState = 0;
  }
  status |= StatusBit::EXL;
  cpu.PC = (status & StatusBit::BEV) ? Cpu::kBootExceptionVector : Cpu::kExceptionVector;
}

void ArithmeticOverflow() {
  Log("*** Arithmetic Overflow Exception");
  TakeException(kOverflow);
}

void TrapException() {
  Log("*** Trap Exception");
  TakeException(kTrap);
}

void ReturnFromException() {
  uint32_t& status = Reg(Cop0Reg::Status);
  if (status & StatusBit::ERL) {
    status &= ~StatusBit::ERL;
    cpu.PC = Reg(Cop0Reg::ErrorEPC);
  } else {
    status &= ~StatusBit::EXL;
    cpu.PC = Reg(Cop0Reg::EPC);
  }
}

// --- COP0 and TLB instructions -------------------------------------------------

uint32_t ReadRegister(int number) {
  if (number == Cop0Reg::Count) return static_cast<uint32_t>(Events::count);
  if (number == Cop0Reg::Random) return Random();
  if (number == 31) return Reg(Cop0Reg::Index);
  return Reg(number);
}

void WriteRegister(int number, uint32_t value) {
  switch (number) {
    case Cop0Reg::Index:
      Reg(number) = value & 0x3F;
      break;
    case Cop0Reg::EntryLo0:
    case Cop0Reg::EntryLo1:
    case Cop0Reg::PageMask:
    case Cop0Reg::EntryHi:
    case Cop0Reg::EPC:
    case Cop0Reg::ErrorEPC:
      Reg(number) = value;
      break;
    case Cop0Reg::Wired:
      Reg(number) = value & 0x3F;
      Reg(Cop0Reg::Random) = Cpu::kRandomTop;
      randomBase = Events::count;
      break;
    case Cop0Reg::Count: {
      // Random counts passes, not counts: it is held across the jump.
      const bool live = randomLive;
      if (live) HoldRandom();
      Events::count = (Events::count & kUpperWord) | value;
      if (live) ResumeRandom();
      break;
    }
    case Cop0Reg::Compare:
      Reg(number) = value;
      CompareWritten();
      break;
    case Cop0Reg::Status:
      Reg(number) = value;
      MI::PerformBufferedInterrupts();
      break;
    case Cop0Reg::Cause:
      // Only the two software interrupt bits are writable.
      Reg(number) = (Reg(number) & ~0x300u) | (value & 0x300u);
      break;
    default:
      break;  // read-only or without meaning here
  }
}

// Index holds 6 bits but the table has 48 entries; the 16 indexes past it
// name no entry, so reads and writes through them do nothing.
void TlbRead() {
  const uint32_t index = Reg(Cop0Reg::Index) & 0x3F;
  if (index >= Cpu::kTlbEntries) return;
  const uint32_t* entry = cpu.TLB[index];
  Reg(Cop0Reg::PageMask) = entry[0];
  Reg(Cop0Reg::EntryHi) = entry[1];
  Reg(Cop0Reg::EntryLo1) = entry[2];
  Reg(Cop0Reg::EntryLo0) = entry[3];
}

void TlbWriteIndexed() {
  const uint32_t index = Reg(Cop0Reg::Index) & 0x3F;
  if (index >= Cpu::kTlbEntries) return;
  uint32_t* entry = cpu.TLB[index];
  entry[0] = Reg(Cop0Reg::PageMask);
  entry[1] = Reg(Cop0Reg::EntryHi) & ~Reg(Cop0Reg::PageMask);
  entry[2] = Reg(Cop0Reg::EntryLo1);
  entry[3] = Reg(Cop0Reg::EntryLo0);
  const bool global = (Reg(Cop0Reg::EntryLo0) & 1) && (Reg(Cop0Reg::EntryLo1) & 1);
  entry[1] = global ? (entry[1] | 0x1000) : (entry[1] & ~0x1000u);
}

void TlbProbe() {
  uint32_t& index = Reg(Cop0Reg::Index);
  index |= 0x04000000;
  const uint32_t wanted = Reg(Cop0Reg::EntryHi) & 0xFFFFF000;
  for (uint32_t i = 0; i < Cpu::kTlbEntries; ++i) {
    if ((cpu.TLB[i][1] & 0xFFFFF000) == wanted) {
      index = (index & ~0x0400003Fu) | i;
      return;
    }
  }
}

// --- the timer -------------------------------------------------------------------

void CompareInterrupt() {
  Events::PopEvent();
  if (Reg(Cop0Reg::Status) & StatusBit::IM7) {
    cpu.timerBuffered = 0;
    Log("*** Count/Compare Interrupt");
    char text[40];
    std::snprintf(text, sizeof text, "*** Count   = %08X", static_cast<uint32_t>(Events::count));
    Log(text);
    std::snprintf(text, sizeof text, "*** Compare = %08X", Reg(Cop0Reg::Compare));
    Log(text);
    Reg(Cop0Reg::Cause) |= CauseBit::IP7;
    TakeException(kInterrupt);
  } else {
    cpu.timerBuffered = 1;
    Log("@@@ Buffering count/compare interrupt @@@");
  }
}

void PerformBufferedTimer() {
  if (!cpu.timerBuffered || !(Reg(Cop0Reg::Status) & StatusBit::IM7)) return;
  // Queued once: the delivery decides again.
  cpu.timerBuffered = 0;
  Log("@@@ Performing previously buffered Count/Compare interrupt @@@");
  Events::ScheduleEvent(Events::count, Events::Event::CompareInterrupt);
}

void CompareWritten() {
  const uint32_t compare = Reg(Cop0Reg::Compare);
  if (compare != 0) {
    Log("@@@ Logging compare event @@@", compare);
    Events::CancelEvent(Events::Event::CompareInterrupt);
    // The event's upper word is Count's own: the count's 64 bits pass
    // 2^32 after a couple of minutes of play, and a Compare timed from an
    // upper word of 0 would then fire at once on every write.
    Events::ScheduleEvent((Events::count & kUpperWord) | compare, Events::Event::CompareInterrupt);
  } else {
    Reg(Cop0Reg::Cause) &= ~CauseBit::IP7;
    Log("@@@ MTC0 Compare, 0 <-- IGNORING! @@@");
  }
}

void Install() {
  Events::SetHandler(Events::Event::CompareInterrupt, CompareInterrupt);
  MI::processor.acceptsLine = [] { return (Reg(Cop0Reg::Status) & StatusBit::IM2) != 0; };
  MI::processor.takeInterrupt = [] {
    Reg(Cop0Reg::Cause) |= CauseBit::IP2;
    TakeException(kInterrupt);
  };
  MI::processor.performBufferedTimer = PerformBufferedTimer;
}

}  // namespace Cop0
