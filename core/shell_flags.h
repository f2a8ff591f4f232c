// Process-wide switches shared by the machine, the window thread and the
// debugger. They are atomics because the window thread flips them while the
// emulation and RSP threads read them; the events of the lifecycle module
// give the ordering where more than the flag itself is handed over.
#pragma once

#include <atomic>
#include <cstdint>

// Whether the emulation thread may run. load()/store() are the running flag
// as the window, the reports and the debugger set it. Other machine threads
// that need the thread parked for a moment add a park request instead, so
// their hand-back can never undo a pause somebody else asked for meanwhile.
// The CPU loop reads both in one relaxed load (MayRun).
class RunningFlag {
 public:
  bool load(std::memory_order order = std::memory_order_seq_cst) const {
    return (gate_.load(order) & kPaused) == 0;
  }
  void store(bool running) {
    if (running) {
      gate_.fetch_and(~kPaused);
    } else {
      gate_.fetch_or(kPaused);
    }
  }
  bool MayRun(std::memory_order order = std::memory_order_seq_cst) const {
    return gate_.load(order) == 0;
  }
  void AddParkRequest() { gate_.fetch_add(kRequest); }
  void RemoveParkRequest() { gate_.fetch_sub(kRequest); }

 private:
  static constexpr uint32_t kPaused = 1;
  static constexpr uint32_t kRequest = 2;
  std::atomic<uint32_t> gate_{kPaused};
};

struct ShellFlags {
  RunningFlag emulationRunning;  // cleared to park the emulation thread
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
