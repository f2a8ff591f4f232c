#include "cpu/cop0.h"

#include <cstdio>
#include <cstring>

#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "hw/mmio_log.h"
#include "hw/register_store.h"
#include "video/display.h"

namespace Cop0 {

BufferedLines buffered;
uint64_t lastRetraceCount = 0;
std::atomic<uint64_t> retraceCount{0};
void (*retraceObserver)(uint64_t retraces) = nullptr;

namespace {

uint32_t& Reg(int number) { return cpu.COP0[number]; }

void Log(const char* text, uint32_t value = 0) { Mmio::LogMmioAccess(Mmio::Write, text, value); }

struct Line {
  uint32_t miBit;
  bool BufferedLines::*flag;
  const char* raised;
  const char* buffering;
  const char* performing;
};

constexpr Line kSp = {MiIntr::SP, &BufferedLines::sp, "*** Signal Processor Interrupt",
                      "@@@ Buffering Signal Processor interrupt @@@",
                      "@@@ Performing previously buffered Signal Processor interrupt @@@"};
constexpr Line kSi = {MiIntr::SI, &BufferedLines::si, "*** Serial Interface Interrupt",
                      "@@@ Buffering serial interrupt @@@",
                      "@@@ Performing previously buffered serial interrupt @@@"};
constexpr Line kAi = {MiIntr::AI, &BufferedLines::ai, "*** Audio Interface Interrupt",
                      "@@@ Buffering audio interrupt @@@",
                      "@@@ Performing previously buffered audio interrupt @@@"};
constexpr Line kVi = {MiIntr::VI, &BufferedLines::vi, "*** Vertical Retrace Interrupt",
                      "@@@ Buffering vertical retrace interrupt @@@",
                      "@@@ Performing previously buffered vrt @@@"};
constexpr Line kPi = {MiIntr::PI, &BufferedLines::pi, "*** Peripherial Interface Interrupt",
                      "@@@ Buffering peripherial interrupt @@@",
                      "@@@ Performing previously buffered peripherial interrupt @@@"};
constexpr Line kDp = {MiIntr::DP, &BufferedLines::dp, "*** Display Processor Interrupt",
                      "@@@ Buffering Display Processor interrupt @@@",
                      "@@@ Performing previously buffered Display Processor interrupt @@@"};

bool LineEnabled(const Line& line) {
  return (Reg(Cop0Reg::Status) & StatusBit::IM2) && (regs.MI_INTR_MASK_REG & line.miBit);
}

// Raises a device line, or buffers it while the Status or MI mask keeps it
// out.
void RaiseOrBuffer(const Line& line) {
  if (LineEnabled(line)) {
    buffered.*line.flag = false;
    Log(line.raised);
    regs.MI_INTR_REG |= line.miBit;
    Reg(Cop0Reg::Cause) |= CauseBit::IP2;
    TakeException(kInterrupt);
  } else {
    buffered.*line.flag = true;
    Log(line.buffering);
  }
}

void ScheduleNow(Events::EventHandler handler) { Events::ScheduleEvent(cpu.Count, handler); }

}  // namespace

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
  cpu.PC = (status & StatusBit::BEV) ? 0xBFC00380 : 0x80000180;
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
  if (number == Cop0Reg::Count) return static_cast<uint32_t>(cpu.Count);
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
      Reg(Cop0Reg::Random) = 47;
      break;
    case Cop0Reg::Count:
      cpu.Count = (cpu.Count & 0xFFFFFFFF00000000ull) | value;
      break;
    case Cop0Reg::Compare:
      Reg(number) = value;
      CompareWritten();
      break;
    case Cop0Reg::Status:
      Reg(number) = value;
      PerformBufferedInterrupts();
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
constexpr uint32_t kTlbEntries = sizeof cpu.TLB / sizeof cpu.TLB[0];

void TlbRead() {
  const uint32_t index = Reg(Cop0Reg::Index) & 0x3F;
  if (index >= kTlbEntries) return;
  const uint32_t* entry = cpu.TLB[index];
  Reg(Cop0Reg::PageMask) = entry[0];
  Reg(Cop0Reg::EntryHi) = entry[1];
  Reg(Cop0Reg::EntryLo1) = entry[2];
  Reg(Cop0Reg::EntryLo0) = entry[3];
}

void TlbWriteIndexed() {
  const uint32_t index = Reg(Cop0Reg::Index) & 0x3F;
  if (index >= kTlbEntries) return;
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
  for (uint32_t i = 0; i < 48; ++i) {
    if ((cpu.TLB[i][1] & 0xFFFFF000) == wanted) {
      index = (index & ~0x0400003Fu) | i;
      return;
    }
  }
}

// --- interrupt lines -------------------------------------------------------------

void SpInterrupt() {
  Events::PopEvent();
  RaiseOrBuffer(kSp);
}

void SiInterrupt() {
  Events::PopEvent();
  RaiseOrBuffer(kSi);
}

void AiInterrupt() {
  Events::PopEvent();
  RaiseOrBuffer(kAi);
}

void PiInterrupt() {
  Events::PopEvent();
  RaiseOrBuffer(kPi);
}

void DpInterrupt() {
  Events::PopEvent();
  RaiseOrBuffer(kDp);
}

void ViInterrupt() {
  Events::PopEvent();
  lastRetraceCount = cpu.Count;
  Video::PresentFrame();
  RaiseOrBuffer(kVi);
  Events::ScheduleEvent(cpu.Count + kRetracePeriod, ViInterrupt);
  const uint64_t retraces = retraceCount.fetch_add(1) + 1;
  if (retraceObserver != nullptr) retraceObserver(retraces);
}

void CompareInterrupt() {
  Events::PopEvent();
  if (Reg(Cop0Reg::Status) & StatusBit::IM7) {
    buffered.timer = false;
    Log("*** Count/Compare Interrupt");
    char text[40];
    std::snprintf(text, sizeof text, "*** Count   = %08X", static_cast<uint32_t>(cpu.Count));
    Log(text);
    std::snprintf(text, sizeof text, "*** Compare = %08X", Reg(Cop0Reg::Compare));
    Log(text);
    Reg(Cop0Reg::Cause) |= CauseBit::IP7;
    TakeException(kInterrupt);
  } else {
    buffered.timer = true;
    Log("@@@ Buffering count/compare interrupt @@@");
  }
}

void SchedulePiInterrupt() {
  Log("@@@ Logging PI interrupt event @@@");
  ScheduleNow(PiInterrupt);
}

void ScheduleSpInterrupt() {
  Log("@@@ Logging SP interrupt event @@@");
  ScheduleNow(SpInterrupt);
}

void ScheduleDpInterrupt() {
  Log("@@@ Logging DP interrupt event @@@");
  ScheduleNow(DpInterrupt);
}

void PerformBufferedInterrupts() {
  if (buffered.timer && (Reg(Cop0Reg::Status) & StatusBit::IM7)) {
    Log("@@@ Performing previously buffered Count/Compare interrupt @@@");
    ScheduleNow(CompareInterrupt);
  }
  if (!(Reg(Cop0Reg::Status) & StatusBit::IM2)) return;
  if (buffered.vi && (regs.MI_INTR_MASK_REG & MiIntr::VI)) {
    // The retrace period restarts from the delivery of the buffered one.
    Log(kVi.performing);
    Events::CancelEvent(ViInterrupt);
    ScheduleNow(ViInterrupt);
  }
  const struct {
    const Line& line;
    Events::EventHandler handler;
  } rest[] = {{kSi, SiInterrupt}, {kPi, PiInterrupt}, {kAi, AiInterrupt},
              {kSp, SpInterrupt}, {kDp, DpInterrupt}};
  for (const auto& entry : rest) {
    if (buffered.*entry.line.flag && (regs.MI_INTR_MASK_REG & entry.line.miBit)) {
      Log(entry.line.performing);
      ScheduleNow(entry.handler);
    }
  }
}

void CompareWritten() {
  const uint32_t compare = Reg(Cop0Reg::Compare);
  if (compare != 0) {
    Log("@@@ Logging compare event @@@", compare);
    Events::CancelEvent(CompareInterrupt);
    // The event's upper word is Count's own: the count's 64 bits pass
    // 2^32 after a couple of minutes of play, and a Compare timed from an
    // upper word of 0 would then fire at once on every write.
    Events::ScheduleEvent((cpu.Count & 0xFFFFFFFF00000000ull) | compare, CompareInterrupt);
  } else {
    Reg(Cop0Reg::Cause) &= ~CauseBit::IP7;
    Log("@@@ MTC0 Compare, 0 <-- IGNORING! @@@");
  }
}

void Reset() {
  std::memset(cpu.COP0, 0, sizeof cpu.COP0);
  Reg(Cop0Reg::Random) = 47;
  Reg(Cop0Reg::Status) = 0x70400004;
  Reg(Cop0Reg::PRevID) = 0x00000B00;
  Reg(Cop0Reg::Config) = 0x00066463;
  cpu.Count = 0;
  buffered = BufferedLines{};
  lastRetraceCount = 0;
  retraceCount.store(0);
}

}  // namespace Cop0
