#include "shell/desktop_host.h"

#include "hw/ai.h"
#include "video/display.h"

namespace Shell {

DesktopHost::DesktopHost(QtUserInterface* ui) : ui_(ui), audio_(AI::BufferPlayed) {}

DisplayOutput& DesktopHost::Display() { return Video::Output(); }

}  // namespace Shell
