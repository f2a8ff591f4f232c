// The desktop program from start to shutdown.
#pragma once

#include <string>

namespace Shell {

// Starts the program in the order the machine needs (settings, window and
// menus, display, memory and RSP), loads `rom` when one is named, runs the
// window's event loop and shuts everything down again. Returns the exit
// status: 0, or 1 when start-up failed.
int RunDesktop(int argc, char** argv, const std::string& rom);

}  // namespace Shell
