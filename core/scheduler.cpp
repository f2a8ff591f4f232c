#include "core/scheduler.h"

#include <utility>

namespace Events {

uint64_t count = 0;
uint64_t nextEventTime = kNever;
bool passWorkPending = false;
void (*passWork)() = nullptr;

namespace {

EventHandler handlers[kEventKinds] = {};

// Slot 0 is unused so that the children of slot i are 2i and 2i + 1.
std::vector<TimedEvent> heap(1, TimedEvent{0, Event::SpInterrupt});

std::size_t Size() { return heap.size() - 1; }

void UpdateNextTime() { nextEventTime = Size() == 0 ? kNever : heap[1].time; }

void SiftDown(std::size_t slot) {
  const std::size_t size = Size();
  const TimedEvent entry = heap[slot];
  for (;;) {
    std::size_t child = slot * 2;
    if (child > size) break;
    if (child + 1 <= size && heap[child + 1].time < heap[child].time) ++child;
    if (!(heap[child].time < entry.time)) break;
    heap[slot] = heap[child];
    slot = child;
  }
  heap[slot] = entry;
}

void SiftUp(std::size_t slot) {
  // An entry equal to its parent stays below it, so events queued for the
  // same time keep their order along each path.
  while (slot > 1 && heap[slot].time < heap[slot / 2].time) {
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

}  // namespace

void SetHandler(Event event, EventHandler handler) { handlers[static_cast<int>(event)] = handler; }

void ScheduleEvent(uint64_t time, Event event) {
  if (time < count) time = count;
  heap.push_back(TimedEvent{time, event});
  SiftUp(Size());
  UpdateNextTime();
}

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

void Serialize(StateVisitor& visitor) {
  visitor("count", count);
  uint32_t events = static_cast<uint32_t>(Size());
  visitor("events", events);
  if (visitor.Loading()) {
    // The machine never queues more than a few events of each kind; a
    // stored queue far longer than that is not one of ours.
    if (events > 64 * kEventKinds) {
      visitor.Fail("event queue too long");
      events = 0;
    }
    heap.assign(1, TimedEvent{0, Event::SpInterrupt});
    heap.resize(events + 1u);
  }
  for (std::size_t slot = 1; slot <= Size(); ++slot) {
    visitor("time", heap[slot].time);
    uint8_t kind = static_cast<uint8_t>(heap[slot].event);
    visitor("event", kind);
    if (visitor.Loading()) {
      if (kind >= kEventKinds) {
        visitor.Fail("unknown event kind");
        kind = 0;
      }
      heap[slot].event = static_cast<Event>(kind);
    }
  }
  UpdateNextTime();
}

}  // namespace Events
