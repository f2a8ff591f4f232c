/*
 * Models the video interface's registers as a table that the generic MMIO reader and writer walk,
 * with write hooks that pass blanking, pixel depth, origin and width on to the host display.
 * VI_CURRENT_REG gets an extra hook, ComputeCurrentLine, that works the line out from how far the
 * event count has moved since the latest retrace. Retrace records that count, presents the frame,
 * delivers the VI interrupt and queues itself again one kRetracePeriod later. After Install and
 * ScheduleFirstRetrace it keeps repeating. State holds the registers and the three counts, and
 * Serialize saves all of them.
 */
#include "hw/vi.h"

#include "core/host.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "core/mmio_registers.h"

namespace VI {

// Shared by the register table, through its Variable pointers, and by Retrace and
// ComputeCurrentLine; Reset value-initialises every field to zero.
State state;
// Stays null unless set; Retrace checks for null before calling it.
void (*retraceObserver)(uint64_t retraces) = nullptr;

namespace {

using Mmio::Mirror;
using Mmio::RegisterAccess;

// Lines per retrace period. Example: 312500 counts after a retrace, frames is 0.5 and the line is
// 0.5 × 512 = 256.
constexpr double kLinesPerFrame = 512.0;
// How far a busy-waiting line read moves time on: about one line.
constexpr uint64_t kPollAdvance = 1220;

DisplayOutput& Display() { return GetHost().Display(); }

// VI_STATUS_REG: the pixel size field decides the picture's depth.
void WriteStatus(const RegisterAccess& access) {
  state.VI_STATUS_REG = access.value;
  Mirror(access, 0x00, access.value);
  // Only the low two bits count. 0 blanks the picture; 2 and 3 unblank it and set 16 or 32 bits; 1
  // changes nothing on the display.
  switch (access.value & 3) {
    case 0:
      Display().SetBlank(true);
      break;
    case 2:
      Display().SetBlank(false);
      Display().SetFramePixelSize(16);
      break;
    case 3:
      Display().SetBlank(false);
      Display().SetFramePixelSize(32);
      break;
    default:
      break;
  }
}

// VI_ORIGIN_REG
void WriteOrigin(const RegisterAccess& access) {
  state.VI_ORIGIN_REG = access.value;
  Mirror(access, 0x04, access.value);
  Display().SetFrameOrigin(access.value);
}

// VI_WIDTH_REG
void WriteWidth(const RegisterAccess& access) {
  state.VI_WIDTH_REG = access.value;
  Mirror(access, 0x08, access.value);
  Display().SetFrameWidth(access.value);
}

// VI_CURRENT_REG: a write acknowledges the VI interrupt.
void WriteCurrent(const RegisterAccess&) { MI::Lower(MI::Irq::VI); }

// VI_CURRENT_REG is worked out from the count. Programs poll it in tight
// loops waiting for a line, so back-to-back reads move time on by about a
// line, but never past a pending event.
void ComputeCurrentLine() {
  uint64_t& count = Events::count;
  // Signed, so if count is behind the last read the difference is negative and is also treated as
  // a poll.
  const int64_t sinceLastRead = static_cast<int64_t>(count - state.lastLineReadCount);
  if (sinceLastRead < 10) {
    uint64_t advanced = count + kPollAdvance;
    // The advance stops at the next event so it is never jumped over. Example: count 1000, next
    // event 1500, so 2220 is cut to 1500. If the event is already behind count, count stays.
    if (advanced > Events::nextEventTime) {
      advanced = Events::nextEventTime > count ? Events::nextEventTime : count;
    }
    count = advanced;
  }
  // Measured from lastRetraceCount, so the line restarts at 0 after each retrace.
  const double frames = static_cast<double>(count - state.lastRetraceCount) /
                        static_cast<double>(kRetracePeriod);
  // Truncated, then taken modulo 512, so a late retrace still gives a line from 0 to 511.
  state.VI_CURRENT_REG = static_cast<uint32_t>(static_cast<uint64_t>(frames * kLinesPerFrame) % 512);
  // Stored after the advance, so the next read measures its gap from the moved count.
  state.lastLineReadCount = count;
}

using Mmio::ReadKind;
using Mmio::Variable;

// ReadKind::LogOnly entries have no write hook (nullptr); only VI_CURRENT_REG has the line hook.
const Mmio::Register registers[] = {
    {"VI_STATUS_REG / VI_CONTROL_REG", ReadKind::Live, Variable<&state, &State::VI_STATUS_REG>, WriteStatus},
    {"VI_ORIGIN_REG / VI_DRAM_ADDR_REG", ReadKind::Live, Variable<&state, &State::VI_ORIGIN_REG>, WriteOrigin},
    {"VI_WIDTH_REG / VI_H_WIDTH_REG", ReadKind::Live, Variable<&state, &State::VI_WIDTH_REG>, WriteWidth},
    {"VI_INTR_REG / VI_V_INTR_REG", ReadKind::LogOnly, Variable<&state, &State::VI_INTR_REG>, nullptr},
    {"VI_CURRENT_REG / VI_V_CURRENT_LINE_REG", ReadKind::Live, Variable<&state, &State::VI_CURRENT_REG>,
     WriteCurrent, ComputeCurrentLine},
    {"VI_BURST_REG / VI_TIMING_REG", ReadKind::LogOnly, Variable<&state, &State::VI_BURST_REG>, nullptr},
    {"VI_V_SYNC_REG", ReadKind::LogOnly, Variable<&state, &State::VI_V_SYNC_REG>, nullptr},
    {"VI_H_SYNC_REG", ReadKind::LogOnly, Variable<&state, &State::VI_H_SYNC_REG>, nullptr},
    {"VI_LEAP_REG / VI_H_SYNC_LEAP_REG", ReadKind::LogOnly, Variable<&state, &State::VI_LEAP_REG>, nullptr},
    {"VI_H_START_REG / VI_H_VIDEO_REG", ReadKind::LogOnly, Variable<&state, &State::VI_H_START_REG>, nullptr},
    {"VI_V_START_REG / VI_V_VIDEO_REG", ReadKind::LogOnly, Variable<&state, &State::VI_V_START_REG>, nullptr},
    {"VI_V_BURST_REG", ReadKind::LogOnly, Variable<&state, &State::VI_V_BURST_REG>, nullptr},
    {"VI_X_SCALE_REG", ReadKind::LogOnly, Variable<&state, &State::VI_X_SCALE_REG>, nullptr},
    {"VI_Y_SCALE_REG", ReadKind::LogOnly, Variable<&state, &State::VI_Y_SCALE_REG>, nullptr},
};

constexpr Mmio::RegisterBlock block = Mmio::Block(registers, /*byOffset=*/false);

}  // namespace

void State::Reset() { *this = State{}; }

void State::Serialize(StateVisitor& visitor) {
  visitor("VI_STATUS_REG", VI_STATUS_REG);
  visitor("VI_ORIGIN_REG", VI_ORIGIN_REG);
  visitor("VI_WIDTH_REG", VI_WIDTH_REG);
  visitor("VI_INTR_REG", VI_INTR_REG);
  visitor("VI_CURRENT_REG", VI_CURRENT_REG);
  visitor("VI_BURST_REG", VI_BURST_REG);
  visitor("VI_V_SYNC_REG", VI_V_SYNC_REG);
  visitor("VI_H_SYNC_REG", VI_H_SYNC_REG);
  visitor("VI_LEAP_REG", VI_LEAP_REG);
  visitor("VI_H_START_REG", VI_H_START_REG);
  visitor("VI_V_START_REG", VI_V_START_REG);
  visitor("VI_V_BURST_REG", VI_V_BURST_REG);
  visitor("VI_X_SCALE_REG", VI_X_SCALE_REG);
  visitor("VI_Y_SCALE_REG", VI_Y_SCALE_REG);
  visitor("lastLineReadCount", lastLineReadCount);
  visitor("lastRetraceCount", lastRetraceCount);
  visitor("retraceCount", retraceCount);
}

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(block, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(block, access); }

// lastRetraceCount is set before the interrupt is delivered, so a handler reading the line sees 0.
// The next retrace is timed from the count now, so a late handler shifts every later one.
void Retrace() {
  Events::PopEvent();
  state.lastRetraceCount = Events::count;
  Display().PresentFrame();
  MI::Deliver(MI::Irq::VI);
  Events::ScheduleEvent(Events::count + kRetracePeriod, Events::Event::ViInterrupt);
  // Counted before the observer is called, so the first call receives 1.
  const uint64_t retraces = ++state.retraceCount;
  if (retraceObserver != nullptr) retraceObserver(retraces);
}

void ScheduleFirstRetrace() {
  Events::ScheduleEvent(Events::count + kRetracePeriod, Events::Event::ViInterrupt);
}

// Only installs the handler; no retrace happens until ScheduleFirstRetrace queues one.
void Install() { Events::SetHandler(Events::Event::ViInterrupt, Retrace); }

}  // namespace VI
