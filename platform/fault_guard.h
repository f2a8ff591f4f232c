// Host access faults as values: code run inside a guard that touches memory
// it may not (a reserved page of the flat memory space) comes back with a
// fault record instead of ending the process. Only the thread that faulted
// notices; other threads and guards on them carry on.
#pragma once

#include <type_traits>

namespace FaultGuard {

struct FaultRecord {
  int signal = 0;                      // SIGSEGV or SIGBUS
  const void* address = nullptr;       // faulting host address
};

// Runs body(context) on the calling thread. Returns true when it ran to the
// end; false when a SIGSEGV or SIGBUS raised by this thread inside it cut it
// short, with *record describing the fault. Guards nest. The body is left by
// a long jump, so it must not hold locks or own objects with destructors at
// the moment it faults.
bool Run(void (*body)(void*), void* context, FaultRecord* record);

template <typename Body>
bool Run(Body&& body, FaultRecord* record) {
  using Callable = std::remove_reference_t<Body>;
  auto thunk = [](void* p) { (*static_cast<Callable*>(p))(); };
  return Run(+thunk, const_cast<void*>(static_cast<const void*>(&body)), record);
}

}  // namespace FaultGuard
