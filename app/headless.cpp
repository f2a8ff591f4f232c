#include "app/headless.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "audio/mixer_recorder.h"
#include "core/flags.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "hw/ai.h"
#include "machine/headless_host.h"
#include "machine/lifecycle.h"
#include "machine/rom_image.h"
#include "platform/clock.h"
#include "rsp/rdp.h"
#include "shell/rom_loading.h"
#include "video/display.h"
#include "video/png.h"

namespace Headless {

namespace {

uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }

// The signal that asked the run to end, if one did.
volatile std::sig_atomic_t endingSignal = 0;

// A signal only pauses the machine (an atomic operation, safe here): the
// runner, waiting for the machine to park, then ends the run.
void OnEndingSignal(int signal) {
  endingSignal = signal;
  Machine::Pause();
}

}  // namespace

bool WriteScreenshot(const std::string& path) {
  const int width = Video::display.modeWidth.load();
  const int height = Video::display.modeHeight.load();
  const int depth = Video::display.depth.load();
  Png::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, 0);
  // No picture yet, or a frame buffer outside RDRAM: the picture is black.
  const uint32_t* words =
      depth == 16 || depth == 32 ? Video::FrameWords(width, height, depth) : nullptr;
  for (int y = 0; words != nullptr && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t index = static_cast<size_t>(y) * width + x;
      uint32_t rgb;
      if (depth == 16) {
        // Two pixels a host word, the first in the upper half.
        const uint32_t p = (words[index / 2] >> (index % 2 == 0 ? 16 : 0)) & 0xFFFF;
        rgb = Widen5((p >> 11) & 31) << 16 | Widen5((p >> 6) & 31) << 8 | Widen5((p >> 1) & 31);
      } else {
        rgb = words[index] >> 8;
      }
      image.pixels[index] = rgb;
    }
  }
  return Png::Write(path, image);
}

int PrintRomInfo(const std::string& path) {
  Rom::LoadedImage image;
  std::string message;
  if (!Rom::InspectImage(path, &image, &message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kLoadFailed;
  }
  for (const auto& [label, value] : Rom::RomInfoFields(image)) {
    std::printf("%s %s\n", label.c_str(), value.c_str());
  }
  return kComplete;
}

int Run(const Options& options) {
  HeadlessHost host;
  SetHost(&host);
  std::string message;
  if (!Machine::InitMachine(&message)) {
    std::fprintf(stderr, "Fatal Error: %s\n", message.c_str());
    SetHost(nullptr);
    return kLoadFailed;
  }
  debug.logMmio.store(options.logMmio);
  Rdp::dumpEnabled.store(options.rdpDump);

  // Recorded through the sound engine, on SDL's silent device: a run
  // without a window never plays to the sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MixerRecorder recorder(AI::BufferPlayed);
  if (!options.audioOut.empty()) {
    if (recorder.RecordTo(options.audioOut)) {
      host.Use(static_cast<ConsoleAudioSink*>(&recorder));
    } else {
      std::fprintf(stderr, "Unable to create %s\n", options.audioOut.c_str());
    }
  }

  endingSignal = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, OnEndingSignal);

  // The run ends itself just before retrace frames + 1.
  Machine::StopAfterFrames(options.frames);
  const double start = Clock::Seconds();
  const bool loaded = Shell::LoadRomImage(options.rom.c_str());
  int status = kComplete;
  if (!loaded) {
    status = kLoadFailed;
  } else if (options.frames > 0) {
    Machine::WaitUntilPaused();
    if (Machine::Terminated()) {
      status = kHostFault;
    } else if (endingSignal != 0) {
      status = kSignalled + endingSignal;
    } else if (!Machine::FramesDone()) {
      // Nothing but a report pauses a headless run before its frames are
      // done, and nothing can resume the machine after one.
      status = kReportPaused;
    }
  }
  Machine::StopEmulationThread();
  Machine::StopAfterFrames(0);
  const double seconds = Clock::Seconds() - start;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);

  if (status == kComplete && !options.screenshot.empty() && !WriteScreenshot(options.screenshot)) {
    std::fprintf(stderr, "Unable to write %s\n", options.screenshot.c_str());
  }
  if (options.inspect != nullptr) options.inspect();
  if (!recorder.FinishRecording()) std::fprintf(stderr, "Unable to write %s\n", options.audioOut.c_str());
  if (options.stats) {
    const uint64_t instructions = Events::count;
    std::fprintf(options.out, "instructions: %" PRIu64 " seconds: %.3f mips: %.1f\n", instructions,
                 seconds, seconds > 0 ? instructions / seconds / 1e6 : 0.0);
  }
  Machine::ShutdownMachine();
  SetHost(nullptr);
  return status;
}

}  // namespace Headless
