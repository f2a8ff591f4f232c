#include "hw/ai.h"

#include <cstdio>

#include "audio/console_audio.h"
#include "core/lifecycle.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "hw/mmio_log.h"

namespace AI {

BufferQueue queue;
ManualResetEvent completionIdle(true);
ManualResetEvent aiFree(true);

namespace {

constexpr uint32_t kFirst = 0x04500000;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

// A log line that shows a number in its text and as its value.
void LogNumber(const char* format, int number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  Mmio::LogMmioAccess(Mmio::Write, text, static_cast<uint32_t>(number));
}

// The emulation thread waits for a completion in progress; while it waits,
// the completing thread may need it parked to raise the interrupt.
void HoldQueue() {
  Machine::WaitHonouringPauses(completionIdle);
  aiFree.Reset();
}

// AI_DRAM_ADDR_REG
void WriteAddress(uint32_t value) {
  HoldQueue();
  if (queue.queuedAddrValid) {
    // Both slots are taken: the address is dropped.
  } else if (queue.currentAddrValid) {
    queue.queuedAddr = value;
    queue.queuedAddrValid = true;
    if (queue.queuedLenValid) regs.AI_STATUS_REG |= kFull;
  } else {
    regs.AI_DRAM_ADDR_REG = value;
    queue.currentAddrValid = true;
    Hw::Mirror(kFirst + 0x00, value);
  }
  aiFree.Signal();
}

// AI_LEN_REG: the first length with no buffer playing starts playback.
void WriteLength(uint32_t value) {
  HoldQueue();
  if (queue.queuedLenValid) {
    aiFree.Signal();
    return;
  }
  if (queue.currentLenValid) {
    queue.queuedLen = value;
    queue.queuedLenValid = true;
    if (queue.queuedAddrValid) regs.AI_STATUS_REG |= kFull;
    aiFree.Signal();
    return;
  }
  regs.AI_LEN_REG = value;
  queue.currentLenValid = true;
  Hw::Mirror(kFirst + 0x04, value);
  regs.AI_STATUS_REG |= kBusy;
  Hw::Mirror(kFirst + 0x0C, regs.AI_STATUS_REG);
  aiFree.Signal();
  ConsoleAudio().PlayConsoleBuffer(Memory::HostAddress(regs.AI_DRAM_ADDR_REG), regs.AI_LEN_REG);
}

// AI_CONTROL_REG: DMA enable has no effect here.
void WriteControl(uint32_t value) {
  regs.AI_CONTROL_REG = value;
  Hw::Mirror(kFirst + 0x08, value);
}

// AI_STATUS_REG: any write acknowledges the AI interrupt.
void WriteStatus(uint32_t) {
  regs.MI_INTR_REG &= ~MiIntr::AI;
  Cop0::buffered.ai = false;
  Log("Clearing AI Interrupt");
  Hw::Mirror(kFirst + 0x0C, regs.AI_STATUS_REG);
}

// AI_DACRATE_REG
void WriteDacRate(uint32_t value) {
  regs.AI_DACRATE_REG = value;
  Hw::Mirror(kFirst + 0x10, value);
  // A rate of 0 would divide by zero; the rate in effect stays.
  if (value == 0) return;
  const int rate = PlaybackRate(value);
  ConsoleAudio().SetConsoleAudioRate(rate);
  LogNumber("### Setting playback rate to %d", rate);
}

// AI_BITRATE_REG
void WriteBitRate(uint32_t value) {
  regs.AI_BITRATE_REG = value;
  Hw::Mirror(kFirst + 0x14, value);
  ConsoleAudio().SetConsoleSampleBits(static_cast<int>(value + 1));
  LogNumber("### Setting bit depth to %d", static_cast<int>(value + 1));
}

using Hw::ReadKind;
using Hw::Variable;

const Hw::Register registers[] = {
    {"AI_DRAM_ADDR_REG", ReadKind::Live, Variable<&RegisterStore::AI_DRAM_ADDR_REG>, WriteAddress},
    {"AI_LEN_REG", ReadKind::Live, Variable<&RegisterStore::AI_LEN_REG>, WriteLength},
    {"AI_CONTROL_REG", ReadKind::Live, Variable<&RegisterStore::AI_CONTROL_REG>, WriteControl},
    {"AI_STATUS_REG", ReadKind::Live, Variable<&RegisterStore::AI_STATUS_REG>, WriteStatus},
    {"AI_DACRATE_REG", ReadKind::Live, Variable<&RegisterStore::AI_DACRATE_REG>, WriteDacRate},
    {"AI_BITRATE_REG", ReadKind::Live, Variable<&RegisterStore::AI_BITRATE_REG>, WriteBitRate},
};

}  // namespace

const Hw::RegisterBlock block = {kFirst, registers, 6, /*byOffset=*/false};

void ConsoleBufferCompleted() {
  completionIdle.Reset();
  aiFree.Wait();
  // The registers change while the emulation thread holds still: it reads
  // them at any time, and the interrupt must be queued on a parked thread
  // anyway.
  Machine::RunWhileParked([] {
    regs.AI_STATUS_REG &= ~kBusy;
    queue.currentAddrValid = queue.queuedAddrValid;
    if (queue.queuedAddrValid) {
      regs.AI_DRAM_ADDR_REG = queue.queuedAddr;
      queue.queuedAddrValid = false;
    }
    queue.currentLenValid = queue.queuedLenValid;
    if (queue.queuedLenValid) {
      regs.AI_LEN_REG = queue.queuedLen;
      queue.queuedLenValid = false;
    }
    if (queue.currentAddrValid && queue.currentLenValid && !ConsoleAudio().Failed()) {
      ConsoleAudio().PlayConsoleBuffer(Memory::HostAddress(regs.AI_DRAM_ADDR_REG),
                                       regs.AI_LEN_REG);
    }
    if (!queue.queuedAddrValid && !queue.queuedLenValid) {
      regs.AI_STATUS_REG &= ~kFull;
      regs.AI_LEN_REG = 0;
      Events::ScheduleEvent(cpu.Count, Cop0::AiInterrupt);
    }
  });
  completionIdle.Signal();
}

void ResumeQueue() {
  aiFree.Signal();
  completionIdle.Signal();
}

}  // namespace AI
