// Process-wide switches shared by the machine, the window thread and the
// debugger. They are atomics because the window thread flips them while the
// emulation and RSP threads read them; the events of the lifecycle module
// give the ordering where more than the flag itself is handed over.
#pragma once

#include <atomic>

struct ShellFlags {
  std::atomic<bool> emulationRunning{false};  // cleared to park the emulation thread
  std::atomic<bool> romLoaded{false};
  std::atomic<bool> debuggerOpen{false};
  std::atomic<bool> closing{false};            // the main window is being closed
  std::atomic<bool> startupPictureShown{false};
  std::atomic<bool> appActive{false};
  std::atomic<bool> stopOnUnknownOpcode{true};
  std::atomic<bool> stopOnUnknownMemoryAccess{true};
  std::atomic<bool> logMmio{false};
  std::atomic<bool> playerPaused{false};
  std::atomic<int> controllerBeingConfigured{0};
  std::atomic<bool> controllerDialogOpen{false};
};

extern ShellFlags shell;

// The program's version, shown in the window title and the About dialog.
inline constexpr const char* kVersion = "0.4a.18";
inline constexpr const char* kProductName = "Project Morvane";
