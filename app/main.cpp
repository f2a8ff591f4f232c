// morvan: the emulator. Without options it is the desktop program (with a
// ROM to start at once); --headless runs a ROM without a window and
// --rom-info prints an image's header fields.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/headless.h"
#ifdef MORVANE_WITH_GUI
#include "app/desktop_debugger.h"
#include "shell/desktop_app.h"
#endif

int main(int argc, char** argv) {
  Headless::CommandLine line;
  std::string error;
  if (!Headless::ParseCommandLine(argc, argv, &line, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    Headless::PrintUsage(stderr);
    return Headless::kUsage;
  }
  switch (line.mode) {
    case Headless::CommandLine::Mode::Help:
      Headless::PrintUsage(stdout);
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Unable to write the usage to standard output\n");
        return Headless::kOutputFailed;
      }
      return Headless::kComplete;
    case Headless::CommandLine::Mode::RomInfo:
      return Headless::PrintRomInfo(line.romInfo);
    case Headless::CommandLine::Mode::Headless:
      return Headless::Run(line.options);
    case Headless::CommandLine::Mode::Desktop:
      break;
  }
#ifdef MORVANE_WITH_GUI
  return Shell::RunDesktop(argc, argv, line.options.rom, App::MakeDebugger);
#else
  std::fprintf(stderr, "This build has no desktop program; use --headless.\n");
  Headless::PrintUsage(stderr);
  return Headless::kUsage;
#endif
}
