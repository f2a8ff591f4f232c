// The audio interface: a playing buffer and one queued behind it, handed to
// the console audio sink, and the completion that promotes the queue and
// raises the AI interrupt.
#pragma once

#include "hw/registers.h"
#include "platform/events.h"

namespace AI {

extern const Hw::RegisterBlock block;

inline constexpr uint32_t kBusy = 0x40000000;
inline constexpr uint32_t kFull = 0x80000000;

// The two-slot queue, shared with the thread that completes buffers.
struct BufferQueue {
  bool currentAddrValid = false;
  bool currentLenValid = false;
  uint32_t queuedAddr = 0;
  uint32_t queuedLen = 0;
  bool queuedAddrValid = false;
  bool queuedLenValid = false;
};
extern BufferQueue queue;

// Held (reset) while a completion updates the registers and the queue; the
// address and length writes wait for it.
extern ManualResetEvent completionIdle;
// Held while an address or length write updates them; a completion waits
// for it.
extern ManualResetEvent aiFree;

// The sink has played the current buffer: start the queued one and raise
// the AI interrupt when nothing is left. Called on the sink's thread.
void ConsoleBufferCompleted();

// Playback rate for a DACRATE value: 48681812 / value + 1.
inline int PlaybackRate(uint32_t dacRate) { return static_cast<int>(48681812u / dacRate + 1); }

// Both events signalled, at every emulation start: a completion cut short
// by a stop must not hold the next run's writes.
void ResumeQueue();

}  // namespace AI
