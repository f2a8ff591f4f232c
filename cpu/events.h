// The timed-event queue: a binary min-heap of events keyed by the instruction
// count. Every interrupt of the machine and the vertical retrace pass through
// it; the CPU loop compares the count with the earliest event once per
// instruction and runs that event's handler when it is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Events {

using EventHandler = void (*)();

struct TimedEvent {
  uint64_t time;
  EventHandler handler;
  uint32_t spare;
};

// Time of the earliest queued event; "never" when the queue is empty. The
// CPU loop reads it every pass.
inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
extern uint64_t nextEventTime;

// Queues handler at time, or at the current count if time has passed. The
// queue grows as needed, so scheduling never fails and never overwrites.
void ScheduleEvent(uint64_t time, EventHandler handler);
// Removes the earliest event. Every handler calls it first: a handler runs
// only as the earliest event.
void PopEvent();
// Removes the first queued event with this handler, if any.
void CancelEvent(EventHandler handler);
void ClearEvents();

// Runs the earliest event's handler; the loop calls it when nextEventTime
// is at or below the count, so events are delivered one per pass in time
// order and none is lost to equal times or to the count jumping past them.
void DeliverNextEvent();

// For tests and the debugger.
std::size_t PendingEventCount();
const TimedEvent* EarliestEvent();
bool IsQueued(EventHandler handler);

}  // namespace Events
