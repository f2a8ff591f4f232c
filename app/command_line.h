// morvan's command line: the desktop program, a headless run or the ROM
// header, with every option checked before anything runs.
#pragma once

#include <cstdio>
#include <string>

#include "app/headless.h"

namespace Headless {

struct CommandLine {
  enum class Mode { Desktop, Headless, RomInfo, Help };
  Mode mode = Mode::Desktop;
  Options options;  // the ROM, for the desktop program too
  std::string romInfo;
};

// The largest frame count any option takes.
inline constexpr uint64_t kMaxFrames = 4294967295u;

// Reads argv into *line. False with the reason in *error (printed before
// the usage text; the status is kUsage) for an unknown option, a missing or
// bad value, a number out of range, a second ROM, or options that cannot
// go together.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

void PrintUsage(std::FILE* out);

}  // namespace Headless
