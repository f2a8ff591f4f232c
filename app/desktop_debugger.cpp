/*
 * Puts the debugger windows of a main window behind Shell::DebuggerPort: each port call passes
 * straight to the Debugger::Windows it owns, and MakeDebugger returns one on the heap for the
 * caller to own.
 */
#include "app/desktop_debugger.h"

#include "debugger/windows.h"

namespace App {

namespace {

class DesktopDebugger : public Shell::DebuggerPort {
 public:
  explicit DesktopDebugger(Shell::MainWindow* window) : windows_(window) {}
  void Open() override { windows_.Open(); }
  void Close() override { windows_.Close(); }
  void Refresh() override { windows_.Refresh(); }
  void SavePositions() override { windows_.SavePositions(); }

 private:
  Debugger::Windows windows_;
};

}  // namespace

std::unique_ptr<Shell::DebuggerPort> MakeDebugger(Shell::MainWindow* window) {
  return std::make_unique<DesktopDebugger>(window);
}

}  // namespace App
