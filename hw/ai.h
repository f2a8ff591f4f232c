// The audio interface: a playing buffer and one queued behind it, handed to
// the host's console audio sink, and the completion that promotes the queue
// and raises the AI interrupt. Everything here belongs to the emulation
// thread; a sink on another thread reports a played buffer through
// BufferPlayed(), which posts the completion there.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/serialize.h"

namespace AI {

inline constexpr uint32_t kBusy = 0x40000000;
inline constexpr uint32_t kFull = 0x80000000;

struct State {
  uint32_t AI_DRAM_ADDR_REG;
  uint32_t AI_LEN_REG;
  uint32_t AI_CONTROL_REG;
  uint32_t AI_STATUS_REG;
  uint32_t AI_DACRATE_REG;
  uint32_t AI_BITRATE_REG;
  // The two-slot queue: a buffer playing (both current flags) and one
  // waiting behind it.
  uint32_t queuedAddr;
  uint32_t queuedLen;
  uint32_t currentAddrValid;
  uint32_t currentLenValid;
  uint32_t queuedAddrValid;
  uint32_t queuedLenValid;
  // A buffer is with the sink and its completion is awaited.
  uint32_t playing;

  // Registers 0 and the queue empty: a buffer of the last run that is still
  // playing completes into nothing.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);

// Any thread: the sink has played the buffer it was given last. The
// completion runs on the emulation thread at its next instruction boundary.
void BufferPlayed();
// Emulation thread: the completion itself (start the queued buffer, or
// raise the AI interrupt when nothing is left). A completion with no buffer
// with the sink (one of a run before the last reset) does nothing.
void ConsoleBufferCompleted();

// After a saved state was loaded, on the emulation thread or with it parked:
// the sink gets the rate and sample size of the state, and a buffer the
// state has playing is handed to it again (unless the sink still has one
// whose completion will stand in for it), so its completion comes.
void ResumeAfterLoad();

// Playback rate for a DACRATE value: 48681812 / value + 1.
inline int PlaybackRate(uint32_t dacRate) { return static_cast<int>(48681812u / dacRate + 1); }

}  // namespace AI
