// Running a ROM without a window: the automation and test entry point of
// morvan (--headless) and of the test suite.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Headless {

struct Options {
  std::string rom;
  uint64_t frames = 60;     // vertical retraces to run
  std::string screenshot;   // PNG of the frame buffer at the end, if set
  bool stats = false;       // print "instructions: N seconds: S mips: M"
  std::FILE* out = stdout;  // where the statistics line goes
  bool logMmio = false;
  std::string audioOut;     // WAV of the console audio, if set
  bool rdpDump = true;
  // Called after the run, while the machine's state can still be read.
  void (*inspect)() = nullptr;
};

enum ExitStatus : int {
  kComplete = 0,
  kUsage = 1,
  kLoadFailed = 2,
  kHostFault = 3,
  kReportPaused = 4,
  // SIGTERM, SIGINT or SIGHUP ended the run: 128 + the signal, as shells
  // report it; the machine was stopped first and no output was written.
  kSignalled = 128,
};

// Loads the ROM as the File menu does and runs it; messages go to stderr,
// the statistics line to stdout.
int Run(const Options& options);

// Writes the picture the VI registers point at (320x240 or 640x480, 16-bit
// RGBA 5551 or 32-bit RGBA 8888) as an RGB PNG. False if it cannot be written.
bool WriteScreenshot(const std::string& path);

// Prints the eight "ROM Info" fields as "Label: value" lines; 0, or 2 with
// the loader's message on stderr.
int PrintRomInfo(const std::string& path);

}  // namespace Headless
