// The desktop program from start to shutdown.
#pragma once

#include <memory>
#include <string>

namespace Shell {

class DebuggerPort;
class MainWindow;

// Makes the debugger's windows for the main window.
using MakeDebugger = std::unique_ptr<DebuggerPort> (*)(MainWindow* window);

// Starts the program in the order the machine needs (settings, window and
// menus, display, memory and RSP), loads `rom` when one is named, runs the
// window's event loop and shuts everything down again. Returns the exit
// status: 0, or 1 when start-up failed. makeDebugger, when given, gives
// the Debug menu its windows.
int RunDesktop(int argc, char** argv, const std::string& rom, MakeDebugger makeDebugger = nullptr);

}  // namespace Shell
