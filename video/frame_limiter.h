// The 30 FPS limiter: a thread that signals an event every 28 ms. While
// it runs, every presented frame waits for one signal, so the emulation
// (which presents on its own thread) cannot outrun the ticks.
#pragma once

#include <cstdint>

namespace Video {

inline constexpr uint32_t kFrameLimiterPeriod = 1000 / 30 - 5;  // 28 ms

// False when the thread cannot be started; the limiter is then off.
// Starting a running limiter changes nothing.
bool StartFrameLimiter(uint32_t periodMilliseconds = kFrameLimiterPeriod);
// Stops the thread; its last act is one more signal, so a frame that was
// waiting is let go.
void StopFrameLimiter();
bool FrameLimiterRunning();

// Emulation thread: waits for the next tick.
void WaitForFrameTick();

}  // namespace Video
