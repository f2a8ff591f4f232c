// The debugger's windows as the Debug menu's commands reach them. The
// debugger is a library beside the shell; the program puts the two
// together (app/) and hands the main window one of these.
#pragma once

namespace Shell {

class DebuggerPort {
 public:
  virtual ~DebuggerPort() = default;
  // Creates the windows at their stored positions and refreshes them.
  virtual void Open() = 0;
  // Destroys them; whatever of the machine they hold still goes on.
  virtual void Close() = 0;
  // Refresh Debugger Windows.
  virtual void Refresh() = 0;
  // Stores the windows' positions in the settings and saves them.
  virtual void SavePositions() = 0;
};

}  // namespace Shell
