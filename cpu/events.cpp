#include "cpu/events.h"

#include <vector>

#include "cpu/cpu_state.h"

namespace Events {

uint64_t nextEventTime = kNever;

namespace {

// Slot 0 is unused so that the children of slot i are 2i and 2i + 1.
std::vector<TimedEvent> heap(1, TimedEvent{0, nullptr, 0});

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

}  // namespace

void ScheduleEvent(uint64_t time, EventHandler handler) {
  if (time < cpu.Count) time = cpu.Count;
  heap.push_back(TimedEvent{time, handler, 0});
  SiftUp(Size());
  UpdateNextTime();
}

void PopEvent() {
  if (Size() == 0) return;
  RemoveAt(1);
}

void CancelEvent(EventHandler handler) {
  for (std::size_t slot = 1; slot <= Size(); ++slot) {
    if (heap[slot].handler == handler) {
      RemoveAt(slot);
      return;
    }
  }
}

void ClearEvents() {
  heap.resize(1);
  heap[0].time = 0;
  UpdateNextTime();
}

void DeliverNextEvent() {
  if (Size() == 0) return;
  heap[1].handler();
}

std::size_t PendingEventCount() { return Size(); }

const TimedEvent* EarliestEvent() { return Size() == 0 ? nullptr : &heap[1]; }

bool IsQueued(EventHandler handler) {
  for (std::size_t slot = 1; slot <= Size(); ++slot) {
    if (heap[slot].handler == handler) return true;
  }
  return false;
}

}  // namespace Events
