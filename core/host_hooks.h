// Services of the layers above the machine that the machine calls without
// knowing them: the input devices and the debugger's breakpoint list. Each
// is optional; an empty hook does nothing (or answers "no").
#pragma once

#include <cstdint>

struct HostHooks {
  // Stop and start reading the keyboard and mouse for the game.
  void (*releaseInput)() = nullptr;
  void (*acquireInput)() = nullptr;
  // True when the debugger has an execution breakpoint at the address.
  bool (*isBreakpoint)(uint32_t address) = nullptr;
  // The companions of the emulation thread (input polling, console audio)
  // start with it and stop after it.
  void (*emulationStarting)() = nullptr;
  void (*emulationStopped)() = nullptr;
};

extern HostHooks hostHooks;

inline void ReleaseInput() {
  if (hostHooks.releaseInput) hostHooks.releaseInput();
}
inline void AcquireInput() {
  if (hostHooks.acquireInput) hostHooks.acquireInput();
}
inline bool IsBreakpoint(uint32_t address) {
  return hostHooks.isBreakpoint != nullptr && hostHooks.isBreakpoint(address);
}
