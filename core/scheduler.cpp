#include "core/scheduler.h"

#include <algorithm>
#include <utility>

#include "core/run_control.h"

namespace Events {

uint64_t count = 0;
uint64_t nextEventTime = kNever;
bool passWorkPending = false;
void (*passWork)() = nullptr;
std::atomic<uint64_t> threshold{0};
bool fullPassWanted = false;

void SetPassWork(void (*work)()) {
  passWork = work;
  passWorkPending = work != nullptr;
  RefreshThreshold();
}

void RefreshThreshold() {
  const uint64_t wanted = passWorkPending || fullPassWanted ? 0 : nextEventTime;
  threshold.store(wanted, std::memory_order_seq_cst);
  if (wanted != 0 && Machine::gate.WordSeqCst() != 0) threshold.store(0, std::memory_order_seq_cst);
}

namespace {

EventHandler handlers[kEventKinds] = {};

// Slot 0 is unused so that the children of slot i are 2i and 2i + 1.
std::vector<TimedEvent> heap(1, TimedEvent{0, Event::SpInterrupt, 0});
// Numbers the events in the order they are queued.
uint64_t nextSequence = 0;

// Events due at the same time come in the order they were queued, however
// the heap happens to hold them, so an event queued by a run (StopRun) never
// changes the order of the machine's own.
bool Earlier(const TimedEvent& a, const TimedEvent& b) {
  return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
}

std::size_t Size() { return heap.size() - 1; }

void UpdateNextTime() {
  nextEventTime = Size() == 0 ? kNever : heap[1].time;
  RefreshThreshold();
}

void SiftDown(std::size_t slot) {
  const std::size_t size = Size();
  const TimedEvent entry = heap[slot];
  for (;;) {
    std::size_t child = slot * 2;
    if (child > size) break;
    if (child + 1 <= size && Earlier(heap[child + 1], heap[child])) ++child;
    if (!Earlier(heap[child], entry)) break;
    heap[slot] = heap[child];
    slot = child;
  }
  heap[slot] = entry;
}

void SiftUp(std::size_t slot) {
  while (slot > 1 && Earlier(heap[slot], heap[slot / 2])) {
    std::swap(heap[slot], heap[slot / 2]);
    slot /= 2;
  }
}

// The last entry fills the hole. It may belong above the hole as well as
// below it when the hole is not the root, so both directions are tried.
void RemoveAt(std::size_t slot) {
  heap[slot] = heap.back();
  heap.pop_back();
  if (slot <= Size()) {
    SiftDown(slot);
    SiftUp(slot);
  }
  UpdateNextTime();
}

std::size_t Find(Event event) {
  for (std::size_t slot = 1; slot <= Size(); ++slot) {
    if (heap[slot].event == event) return slot;
  }
  return 0;
}

void Push(uint64_t time, Event event) {
  heap.push_back(TimedEvent{time, event, nextSequence++});
  SiftUp(Size());
  UpdateNextTime();
}

}  // namespace

void SetHandler(Event event, EventHandler handler) { handlers[static_cast<int>(event)] = handler; }

void ScheduleEvent(uint64_t time, Event event) { Push(std::max(time, count), event); }

void PopEvent() {
  if (Size() == 0) return;
  RemoveAt(1);
}

void CancelEvent(Event event) {
  if (const std::size_t slot = Find(event)) RemoveAt(slot);
}

void ClearEvents() {
  heap.resize(1);
  UpdateNextTime();
}

void DeliverNextEvent() {
  if (Size() == 0) return;
  const EventHandler handler = handlers[static_cast<int>(heap[1].event)];
  if (handler != nullptr) {
    handler();
  } else {
    PopEvent();  // nobody owns this kind here: it must not block the queue
  }
}

std::size_t PendingEventCount() { return Size(); }

const TimedEvent* EarliestEvent() { return Size() == 0 ? nullptr : &heap[1]; }

bool IsQueued(Event event) { return Find(event) != 0; }

uint64_t TimeOf(Event event) {
  const std::size_t slot = Find(event);
  return slot != 0 ? heap[slot].time : kNever;
}

// Events a run queues for itself (its end, the look at its end condition)
// rather than the machine.
bool BelongsToRun(Event event) { return event == Event::StopRun || event == Event::RunCheck; }

// The queue is written in delivery order, which is all that its layout
// means. The run's own events belong to the run in progress, not to the
// machine: they are never written, and a load keeps those the current run
// has queued, as far ahead of the loaded count as they were of the old one.
void Serialize(StateVisitor& visitor) {
  const uint64_t countBefore = count;
  visitor("count", count);
  std::vector<TimedEvent> machine;
  std::vector<TimedEvent> kept;
  for (std::size_t slot = 1; slot <= Size(); ++slot) {
    (BelongsToRun(heap[slot].event) ? kept : machine).push_back(heap[slot]);
  }
  std::sort(machine.begin(), machine.end(), Earlier);
  std::sort(kept.begin(), kept.end(), Earlier);
  uint32_t events = static_cast<uint32_t>(machine.size());
  visitor("events", events);
  if (visitor.Loading()) {
    // The machine never queues more than a few events of each kind; a
    // stored queue far longer than that is not one of ours.
    if (events > 64 * kEventKinds) {
      visitor.Fail("event queue too long");
      events = 0;
    }
    machine.assign(events, TimedEvent{});
  }
  for (TimedEvent& event : machine) {
    visitor("time", event.time);
    uint8_t kind = static_cast<uint8_t>(event.event);
    visitor("event", kind);
    if (!visitor.Loading()) continue;
    if (kind >= kEventKinds || BelongsToRun(static_cast<Event>(kind))) {
      visitor.Fail("unknown event kind");
      kind = 0;
    }
    event.event = static_cast<Event>(kind);
  }
  if (!visitor.Loading()) return;
  ClearEvents();
  for (const TimedEvent& event : machine) Push(event.time, event.event);
  for (const TimedEvent& event : kept) {
    const uint64_t ahead = event.time > countBefore ? event.time - countBefore : 0;
    Push(count + ahead, event.event);
  }
}

}  // namespace Events
