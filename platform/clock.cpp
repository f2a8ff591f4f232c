/*
 * Reports time elapsed on the monotonic steady clock since static initialisation, as 32-bit
 * milliseconds or fractional seconds, and blocks the calling thread for a given number of
 * milliseconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace Clock {

namespace {
// Taken once at start-up; every reading is relative to it, so values begin near zero and ignore
// wall-clock changes.
const auto processStart = std::chrono::steady_clock::now();
}

uint32_t Milliseconds() {
  // Truncating to 32 bits wraps to zero after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - processStart)
                                   .count());
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

void SleepMilliseconds(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace Clock
