// Wall-clock time for frame pacing, the FPS counter and benchmarks. The
// emulated machine never looks at it: its time is the instruction count.
#pragma once

#include <cstdint>

namespace Clock {

// Milliseconds since the process started (1 ms resolution).
uint32_t Milliseconds();
// Seconds since the process started, high resolution.
double Seconds();
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace Clock
