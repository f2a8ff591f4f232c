// The debugger's windows put into the desktop program's Debug menu.
#pragma once

#include <memory>

#include "shell/debugger_port.h"
#include "shell/main_window.h"

namespace App {

std::unique_ptr<Shell::DebuggerPort> MakeDebugger(Shell::MainWindow* window);

}  // namespace App
