// The machine's time and its timed-event queue: a binary min-heap of events
// keyed by the instruction count. Every interrupt of the machine, the
// vertical retrace and the turns of the RSP pass through it; the CPU loop
// compares the count with one threshold per instruction (the earliest
// event's time, unless something else wants the loop's attention sooner)
// and runs the due event's handler in the full pass that follows.
//
// Events are named by identifier, not by handler address, so a saved queue
// means the same thing to the next version of the program. The chips that
// own an event install its handler.
#pragma once

#include <atomic>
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
// the transfer is done. While it is set every pass is a full one.
extern bool passWorkPending;
extern void (*passWork)();
// Sets the work (null: none).
void SetPassWork(void (*work)());

// Time of the earliest queued event; "never" when the queue is empty.
inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
extern uint64_t nextEventTime;

// --- the loop's threshold -----------------------------------------------------------
//
// The CPU loop's fast path does one compare per pass: count >= threshold.
// When it holds, the pass is a full one: the loop looks at its run gate
// (core/run_control.h), does the pass work, delivers a due event, and then
// runs the instruction. The threshold is the earliest event's time, or 0
// while anything else needs a full pass: the gate's bits (a pause, posted
// work, a park request: their setters lower it from any thread), pass
// work, or a pass the loop itself wants run in full.

// Relaxed loads in the loop; only the emulation thread raises it.
extern std::atomic<uint64_t> threshold;

// Any thread: the loop runs a full pass at its next instruction boundary.
inline void RequestAttention() { threshold.store(0, std::memory_order_seq_cst); }

// Emulation thread: the next pass is a full one. The loop clears the wish
// when it starts a full pass.
extern bool fullPassWanted;
inline void RequestFullPass() {
  fullPassWanted = true;
  threshold.store(0, std::memory_order_relaxed);
}

// The emulation thread (or a thread holding it parked), after the event
// queue, the pass work or the gate changed: the threshold from all of them.
// A gate bit set meanwhile by another thread is never lost: its setter
// lowers the threshold after setting the bit, and this looks at the gate
// after raising it.
void RefreshThreshold();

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

// Runs the earliest event's handler; the loop calls it in a full pass when
// nextEventTime is at or below the count, so events are delivered one per
// pass in time order and none is lost to equal times or to the count
// jumping past them.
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
