// The machine's time and its timed-event queue: a binary min-heap of events
// keyed by the instruction count. Every interrupt of the machine, the
// vertical retrace and the turns of the RSP pass through it; the CPU loop
// compares the count with the earliest event once per instruction and runs
// that event's handler when it is due.
//
// Events are named by identifier, not by handler address, so a saved queue
// means the same thing to the next version of the program. The chips that
// own an event install its handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/serialize.h"

namespace Events {

enum class Event : uint8_t {
  SpInterrupt,
  SiInterrupt,
  AiInterrupt,
  ViInterrupt,  // the vertical retrace
  PiInterrupt,
  DpInterrupt,
  CompareInterrupt,
  RspTurn,   // the RSP runs its next slice
  StopRun,   // a run asked to end at a given count (headless runs, tests)
  RunCheck,  // a run's end condition is looked at (headless runs)
};
inline constexpr int kEventKinds = 10;

using EventHandler = void (*)();

struct TimedEvent {
  uint64_t time;
  Event event;
  uint64_t sequence;  // queued order: the earlier of two due at once goes first
};

// The machine's time: one count per executed instruction (idle loops move
// it on to their next event). COP0's Count register is its low word.
extern uint64_t count;

// Work the CPU loop does on every pass, before the event check, while one
// is set: the cartridge DMA copies one slice per pass and clears it when
// the transfer is done. The loop tests the flag (one compare), then calls.
extern bool passWorkPending;
extern void (*passWork)();
// Sets the work (null: none).
inline void SetPassWork(void (*work)()) {
  passWork = work;
  passWorkPending = work != nullptr;
}

// Time of the earliest queued event; "never" when the queue is empty. The
// CPU loop reads it every pass.
inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
extern uint64_t nextEventTime;

// The handler that runs when an event of this kind is due. Each handler
// removes its own event first (PopEvent): a handler runs only as the
// earliest event.
void SetHandler(Event event, EventHandler handler);

// Queues the event at time, or at the current count if time has passed. The
// queue grows as needed, so scheduling never fails and never overwrites.
// Events due at the same time are delivered in the order they were queued.
void ScheduleEvent(uint64_t time, Event event);
void PopEvent();
// Removes the first queued event of this kind, if any.
void CancelEvent(Event event);
void ClearEvents();

// Runs the earliest event's handler; the loop calls it when nextEventTime
// is at or below the count, so events are delivered one per pass in time
// order and none is lost to equal times or to the count jumping past them.
void DeliverNextEvent();

// For tests, save states and the debugger.
std::size_t PendingEventCount();
const TimedEvent* EarliestEvent();
bool IsQueued(Event event);
// Time of the first queued event of this kind, or kNever.
uint64_t TimeOf(Event event);

// The count and the queue, both ways.
void Serialize(StateVisitor& visitor);

}  // namespace Events
