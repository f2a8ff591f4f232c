#include "hw/ai.h"

#include <cstdio>

#include "core/host.h"
#include "core/interrupts.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "core/mmio_registers.h"

namespace AI {

State state;

namespace {

// Buffers handed to the sink whose completion has not come yet. Not part of
// the state: it describes this process's sink.
uint32_t buffersAtSink = 0;

using Mmio::Mirror;
using Mmio::RegisterAccess;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

// A log line that shows a number in its text and as its value.
void LogNumber(const char* format, int number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  Mmio::LogMmioAccess(Mmio::Write, text, static_cast<uint32_t>(number));
}

// Hands the current buffer to the sink. A buffer that reaches past RDRAM is
// cut at its end, and one that starts outside it is empty: the sink reads
// the bytes on its own thread, where no fault guard would catch a stray
// read.
void PlayCurrentBuffer() {
  const uint32_t start = state.AI_DRAM_ADDR_REG & Memory::kPhysicalMask;
  uint32_t length = state.AI_LEN_REG;
  if (start >= Memory::kRdramSize) {
    length = 0;
  } else if (length > Memory::kRdramSize - start) {
    length = Memory::kRdramSize - start;
  }
  state.playing = 1;
  ++buffersAtSink;
  GetHost().Audio().PlayConsoleBuffer(Memory::HostAddress(start), length);
}

// AI_DRAM_ADDR_REG
void WriteAddress(const RegisterAccess& access) {
  if (state.queuedAddrValid) {
    // Both slots are taken: the address is dropped.
  } else if (state.currentAddrValid) {
    state.queuedAddr = access.value;
    state.queuedAddrValid = 1;
    if (state.queuedLenValid) state.AI_STATUS_REG |= kFull;
  } else {
    state.AI_DRAM_ADDR_REG = access.value;
    state.currentAddrValid = 1;
    Mirror(access, 0x00, access.value);
  }
}

// AI_LEN_REG: the first length with no buffer playing starts playback.
void WriteLength(const RegisterAccess& access) {
  if (state.queuedLenValid) return;
  if (state.currentLenValid) {
    state.queuedLen = access.value;
    state.queuedLenValid = 1;
    if (state.queuedAddrValid) state.AI_STATUS_REG |= kFull;
    return;
  }
  state.AI_LEN_REG = access.value;
  state.currentLenValid = 1;
  Mirror(access, 0x04, access.value);
  state.AI_STATUS_REG |= kBusy;
  Mirror(access, 0x0C, state.AI_STATUS_REG);
  PlayCurrentBuffer();
}

// AI_CONTROL_REG: DMA enable has no effect here.
void WriteControl(const RegisterAccess& access) {
  state.AI_CONTROL_REG = access.value;
  Mirror(access, 0x08, access.value);
}

// AI_STATUS_REG: any write acknowledges the AI interrupt.
void WriteStatus(const RegisterAccess& access) {
  MI::Lower(MI::Irq::AI);
  Log("Clearing AI Interrupt");
  Mirror(access, 0x0C, state.AI_STATUS_REG);
}

// AI_DACRATE_REG
void WriteDacRate(const RegisterAccess& access) {
  state.AI_DACRATE_REG = access.value;
  Mirror(access, 0x10, access.value);
  // A rate of 0 would divide by zero; the rate in effect stays.
  if (access.value == 0) return;
  const int rate = PlaybackRate(access.value);
  GetHost().Audio().SetConsoleAudioRate(rate);
  LogNumber("### Setting playback rate to %d", rate);
}

// AI_BITRATE_REG
void WriteBitRate(const RegisterAccess& access) {
  state.AI_BITRATE_REG = access.value;
  Mirror(access, 0x14, access.value);
  GetHost().Audio().SetConsoleSampleBits(static_cast<int>(access.value + 1));
  LogNumber("### Setting bit depth to %d", static_cast<int>(access.value + 1));
}

using Mmio::ReadKind;
using Mmio::Variable;

const Mmio::Register registers[] = {
    {"AI_DRAM_ADDR_REG", ReadKind::Live, Variable<&state, &State::AI_DRAM_ADDR_REG>, WriteAddress},
    {"AI_LEN_REG", ReadKind::Live, Variable<&state, &State::AI_LEN_REG>, WriteLength},
    {"AI_CONTROL_REG", ReadKind::Live, Variable<&state, &State::AI_CONTROL_REG>, WriteControl},
    {"AI_STATUS_REG", ReadKind::Live, Variable<&state, &State::AI_STATUS_REG>, WriteStatus},
    {"AI_DACRATE_REG", ReadKind::Live, Variable<&state, &State::AI_DACRATE_REG>, WriteDacRate},
    {"AI_BITRATE_REG", ReadKind::Live, Variable<&state, &State::AI_BITRATE_REG>, WriteBitRate},
};

constexpr Mmio::RegisterBlock block = Mmio::Block(registers, /*byOffset=*/false);

}  // namespace

void State::Reset() {
  *this = State{};
  // Completions still on their way belong to the run before; they find
  // nothing playing.
  buffersAtSink = 0;
}

void State::Serialize(StateVisitor& visitor) {
  visitor("AI_DRAM_ADDR_REG", AI_DRAM_ADDR_REG);
  visitor("AI_LEN_REG", AI_LEN_REG);
  visitor("AI_CONTROL_REG", AI_CONTROL_REG);
  visitor("AI_STATUS_REG", AI_STATUS_REG);
  visitor("AI_DACRATE_REG", AI_DACRATE_REG);
  visitor("AI_BITRATE_REG", AI_BITRATE_REG);
  visitor("queuedAddr", queuedAddr);
  visitor("queuedLen", queuedLen);
  visitor("currentAddrValid", currentAddrValid);
  visitor("currentLenValid", currentLenValid);
  visitor("queuedAddrValid", queuedAddrValid);
  visitor("queuedLenValid", queuedLenValid);
  visitor("playing", playing);
}

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(block, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(block, access); }

void ResumeAfterLoad() {
  if (state.AI_DACRATE_REG != 0) GetHost().Audio().SetConsoleAudioRate(PlaybackRate(state.AI_DACRATE_REG));
  if (state.AI_BITRATE_REG != 0) GetHost().Audio().SetConsoleSampleBits(static_cast<int>(state.AI_BITRATE_REG + 1));
  if (state.playing && buffersAtSink == 0) PlayCurrentBuffer();
}

void BufferPlayed() { Machine::Post(ConsoleBufferCompleted); }

void ConsoleBufferCompleted() {
  if (buffersAtSink > 0) --buffersAtSink;
  if (!state.playing) return;
  state.playing = 0;
  state.AI_STATUS_REG &= ~kBusy;
  state.currentAddrValid = state.queuedAddrValid;
  if (state.queuedAddrValid) {
    state.AI_DRAM_ADDR_REG = state.queuedAddr;
    state.queuedAddrValid = 0;
  }
  state.currentLenValid = state.queuedLenValid;
  if (state.queuedLenValid) {
    state.AI_LEN_REG = state.queuedLen;
    state.queuedLenValid = 0;
  }
  if (state.currentAddrValid && state.currentLenValid) PlayCurrentBuffer();
  if (!state.queuedAddrValid && !state.queuedLenValid) {
    state.AI_STATUS_REG &= ~kFull;
    state.AI_LEN_REG = 0;
    MI::Raise(MI::Irq::AI);
  }
}

}  // namespace AI
