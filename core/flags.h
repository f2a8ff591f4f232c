// Process-wide switches shared by the machine, the window thread and the
// debugger. They are atomics because the window thread flips them while the
// emulation and RSP threads read them. Whether the machine runs is the run
// gate's (core/run_control.h).
#pragma once

#include <atomic>

// The Debug menu's switches. Not saved; both stops are on at start.
struct DebugOptions {
  std::atomic<bool> stopOnUnknownOpcode{true};
  std::atomic<bool> stopOnUnknownMemoryAccess{true};
  std::atomic<bool> logMmio{false};
  // With the debugger open, an RSP task the CPU starts waits at its first
  // instruction for the debugger's RSP step or go. The debugger's RSP
  // window turns it off to let tasks run with the CPU.
  std::atomic<bool> holdRspTasks{true};
};

// What the shell knows about itself that the machine side asks about.
struct ShellState {
  std::atomic<bool> romLoaded{false};
  std::atomic<bool> debuggerOpen{false};
  std::atomic<bool> closing{false};  // the main window is being closed
  std::atomic<bool> startupPictureShown{false};
  std::atomic<int> controllerBeingConfigured{0};
  std::atomic<bool> controllerDialogOpen{false};
};

extern DebugOptions debug;
extern ShellState shell;

// The program's version, shown in the window title and the About dialog.
inline constexpr const char* kVersion = "0.4a.18";
inline constexpr const char* kProductName = "Project Morvane";
