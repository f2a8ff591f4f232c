// The video interface: where the frame buffer is and how it is laid out,
// the current line as the program sees it, and the vertical retrace, which
// presents the frame and raises the VI line every kRetracePeriod counts.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/serialize.h"

namespace VI {

// Counts per retrace.
inline constexpr uint64_t kRetracePeriod = 625000;

struct State {
  uint32_t VI_STATUS_REG;
  uint32_t VI_ORIGIN_REG;
  uint32_t VI_WIDTH_REG;
  uint32_t VI_INTR_REG;
  uint32_t VI_CURRENT_REG;
  uint32_t VI_BURST_REG;
  uint32_t VI_V_SYNC_REG;
  uint32_t VI_H_SYNC_REG;
  uint32_t VI_LEAP_REG;
  uint32_t VI_H_START_REG;
  uint32_t VI_V_START_REG;
  uint32_t VI_V_BURST_REG;
  uint32_t VI_X_SCALE_REG;
  uint32_t VI_Y_SCALE_REG;
  // Count at the latest VI_CURRENT_REG read, and at the latest retrace.
  uint64_t lastLineReadCount;
  uint64_t lastRetraceCount;
  // Retraces since the machine was last reset.
  uint64_t retraceCount;

  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);

// The retrace event's handler: presents the frame, delivers the VI line and
// queues the next retrace.
void Retrace();
// The first retrace of a run, kRetracePeriod after the current count.
void ScheduleFirstRetrace();
// Installs the retrace event's handler.
void Install();

// Called on the emulation thread after every retrace with the number of
// retraces so far; the composition root uses it to end runs after a given
// number of frames.
extern void (*retraceObserver)(uint64_t retraces);

}  // namespace VI
