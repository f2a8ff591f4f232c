// Running a ROM without a window: the automation and test entry point of
// morvan (--headless) and of the test suite, and what a homebrew project's
// CI runs its program with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "video/png.h"

namespace Headless {

// A picture taken at the end of a frame (--screenshot-at N:FILE.png).
struct Capture {
  uint64_t frame;
  std::string path;
};

struct Options {
  std::string rom;
  // Vertical retraces to run (default 60); with untilR30, the most the
  // program may take before it counts as hung.
  uint64_t frames = 60;
  std::string screenshot;         // PNG of the frame buffer at the end, if set
  std::vector<Capture> captures;  // PNGs at the end of given frames
  std::string compare;            // reference PNG the final picture must equal
  // A save state the run starts from instead of the image's boot, and one
  // written at the end. Frames are counted from the start of the run.
  std::string loadState;
  std::string saveState;
  bool untilR30 = false;          // end when register 30 is set; its value is the verdict
  bool stats = false;             // print "instructions: N seconds: S mips: M"
  // Where the program's IS-Viewer text and the statistics line go.
  std::FILE* out = stdout;
  bool logMmio = false;
  std::string audioOut;  // WAV of the console audio, if set
  bool rdpDump = true;
  // Called after the run, while the machine's state can still be read.
  void (*inspect)() = nullptr;
};

// How a run ended. When several apply, the first in this order counts:
// 128 + signal, 3, 4, 7, 6, 5, 8.
enum ExitStatus : int {
  kComplete = 0,
  kUsage = 1,
  // The ROM or the state to start from could not be loaded, or the
  // reference picture could not be read (message on stderr).
  kLoadFailed = 2,
  kHostFault = 3,
  kReportPaused = 4,
  // An output that was asked for (a picture, the recording, the final
  // state, mmio.log with --log-mmio, the program's text on standard
  // output) could not be written; an existing file of the name is left as
  // it was.
  kOutputFailed = 5,
  // --until-r30: the program set register 30 to something other than -1
  // (0xFFFFFFFF), its way of saying a test failed.
  kTestFailed = 6,
  // --until-r30: register 30 was still 0 after the frames allowed.
  kTimedOut = 7,
  // --compare: the final picture differs from the reference.
  kPictureDiffers = 8,
  // SIGTERM, SIGINT or SIGHUP ended the run: 128 + the signal, as shells
  // report it; the machine was stopped first and no output was written.
  kSignalled = 128,
};

// With --until-r30 and no --timeout-frames: about a minute of the
// console's time.
inline constexpr uint64_t kDefaultTimeoutFrames = 3600;

// Loads the ROM as the File menu does and runs it; messages go to stderr,
// the program's text and the statistics line to `out`. Every requested
// output is written to a temporary file and put in place only when the run
// reached its end.
int Run(const Options& options);

// The picture the VI registers point at (320x240 or 640x480, 16-bit RGBA
// 5551 or 32-bit RGBA 8888); black where there is none. Read while the
// machine holds still.
Png::Image Screenshot();

// Prints the eight "ROM Info" fields as "Label: value" lines; 0, or 2 with
// the loader's message on stderr.
int PrintRomInfo(const std::string& path);

}  // namespace Headless
