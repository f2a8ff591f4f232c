// morvan: the emulator. Without options it is the desktop program (with a
// ROM to start at once); --headless runs a ROM without a window and
// --rom-info prints an image's header fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/headless.h"
#ifdef MORVANE_WITH_GUI
#include "app/desktop_debugger.h"
#include "shell/desktop_app.h"
#endif

namespace {

void PrintUsage() {
  std::fprintf(stderr,
               "Usage: morvan [ROM]\n"
               "       morvan --headless [--frames N] [--screenshot FILE.png] [--stats]\n"
               "                         [--log-mmio] [--audio-out FILE.wav] [--no-rdp-dump] ROM\n"
               "       morvan --rom-info ROM\n");
}

}  // namespace

int main(int argc, char** argv) {
  Headless::Options options;
  bool headless = false;
  std::string romInfo;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        std::exit(Headless::kUsage);
      }
      return argv[++i];
    };
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--frames") {
      char* end = nullptr;
      const char* text = value("--frames");
      options.frames = std::strtoull(text, &end, 10);
      if (end == text || *end != '\0') {
        std::fprintf(stderr, "--frames needs a number, not %s\n", text);
        return Headless::kUsage;
      }
    } else if (arg == "--screenshot") {
      options.screenshot = value("--screenshot");
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--log-mmio") {
      options.logMmio = true;
    } else if (arg == "--audio-out") {
      options.audioOut = value("--audio-out");
    } else if (arg == "--no-rdp-dump") {
      options.rdpDump = false;
    } else if (arg == "--rom-info") {
      romInfo = value("--rom-info");
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "Unknown option %s\n", arg.c_str());
      PrintUsage();
      return Headless::kUsage;
    } else {
      options.rom = arg;
    }
  }
  if (!romInfo.empty()) return Headless::PrintRomInfo(romInfo);
  if (headless) {
    if (options.rom.empty()) {
      PrintUsage();
      return Headless::kUsage;
    }
    return Headless::Run(options);
  }
#ifdef MORVANE_WITH_GUI
  return Shell::RunDesktop(argc, argv, options.rom, App::MakeDebugger);
#else
  std::fprintf(stderr, "This build has no desktop program; use --headless.\n");
  PrintUsage();
  return Headless::kUsage;
#endif
}
