#include "hw/vi.h"

#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "video/display.h"

namespace VI {

uint64_t lastLineReadCount = 0;

namespace {

constexpr uint32_t kFirst = 0x04400000;
constexpr double kLinesPerFrame = 512.0;
// How far a busy-waiting line read moves time on: about one line.
constexpr uint64_t kPollAdvance = 1220;

// VI_STATUS_REG: the pixel size field decides the picture's depth.
void WriteStatus(uint32_t value) {
  regs.VI_STATUS_REG = value;
  Hw::Mirror(kFirst + 0x00, value);
  switch (value & 3) {
    case 0:
      Video::SetBlank(true);
      break;
    case 2:
      Video::SetBlank(false);
      Video::SetFramePixelSize(16);
      break;
    case 3:
      Video::SetBlank(false);
      Video::SetFramePixelSize(32);
      break;
    default:
      break;
  }
}

// VI_ORIGIN_REG
void WriteOrigin(uint32_t value) {
  regs.VI_ORIGIN_REG = value;
  Hw::Mirror(kFirst + 0x04, value);
  Video::SetFrameOrigin(value);
}

// VI_WIDTH_REG
void WriteWidth(uint32_t value) {
  regs.VI_WIDTH_REG = value;
  Hw::Mirror(kFirst + 0x08, value);
  Video::SetFrameWidth(value);
}

// VI_CURRENT_REG: a write acknowledges the VI interrupt.
void WriteCurrent(uint32_t) { regs.MI_INTR_REG &= ~MiIntr::VI; }

// VI_CURRENT_REG is worked out from the count. Programs poll it in tight
// loops waiting for a line, so back-to-back reads move time on by about a
// line, but never past a pending event.
void ComputeCurrentLine() {
  const int64_t sinceLastRead = static_cast<int64_t>(cpu.Count - lastLineReadCount);
  if (sinceLastRead < 10) {
    uint64_t advanced = cpu.Count + kPollAdvance;
    if (advanced > Events::nextEventTime) {
      advanced = Events::nextEventTime > cpu.Count ? Events::nextEventTime : cpu.Count;
    }
    cpu.Count = advanced;
  }
  const double frames =
      static_cast<double>(cpu.Count - Cop0::lastRetraceCount) / static_cast<double>(Cop0::kRetracePeriod);
  regs.VI_CURRENT_REG = static_cast<uint32_t>(static_cast<uint64_t>(frames * kLinesPerFrame) % 512);
  lastLineReadCount = cpu.Count;
}

using Hw::ReadKind;
using Hw::Variable;

const Hw::Register registers[] = {
    {"VI_STATUS_REG / VI_CONTROL_REG", ReadKind::Live, Variable<&RegisterStore::VI_STATUS_REG>, WriteStatus},
    {"VI_ORIGIN_REG / VI_DRAM_ADDR_REG", ReadKind::Live, Variable<&RegisterStore::VI_ORIGIN_REG>, WriteOrigin},
    {"VI_WIDTH_REG / VI_H_WIDTH_REG", ReadKind::Live, Variable<&RegisterStore::VI_WIDTH_REG>, WriteWidth},
    {"VI_INTR_REG / VI_V_INTR_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_INTR_REG>, nullptr},
    {"VI_CURRENT_REG / VI_V_CURRENT_LINE_REG", ReadKind::Live, Variable<&RegisterStore::VI_CURRENT_REG>,
     WriteCurrent, ComputeCurrentLine},
    {"VI_BURST_REG / VI_TIMING_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_BURST_REG>, nullptr},
    {"VI_V_SYNC_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_V_SYNC_REG>, nullptr},
    {"VI_H_SYNC_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_H_SYNC_REG>, nullptr},
    {"VI_LEAP_REG / VI_H_SYNC_LEAP_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_LEAP_REG>, nullptr},
    {"VI_H_START_REG / VI_H_VIDEO_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_H_START_REG>, nullptr},
    {"VI_V_START_REG / VI_V_VIDEO_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_V_START_REG>, nullptr},
    {"VI_V_BURST_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_V_BURST_REG>, nullptr},
    {"VI_X_SCALE_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_X_SCALE_REG>, nullptr},
    {"VI_Y_SCALE_REG", ReadKind::LogOnly, Variable<&RegisterStore::VI_Y_SCALE_REG>, nullptr},
};

}  // namespace

const Hw::RegisterBlock block = {kFirst, registers, 14, /*byOffset=*/false};

}  // namespace VI
