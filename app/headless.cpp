#include "app/headless.h"

#include <QImage>

#include <cinttypes>
#include <cstdio>

#include "audio/console_audio.h"
#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/rom_image.h"
#include "core/shell_flags.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "rsp/rdp.h"
#include "video/display.h"

namespace Headless {

namespace {

// Set by the retrace observer when the run has seen its frames.
ManualResetEvent framesDone;
uint64_t framesWanted = 0;

// Signalled before the running flag drops, so a runner that sees the flag
// clear can tell this stop from a report's.
void StopRun() {
  Events::PopEvent();
  framesDone.Signal();
  Machine::Pause();
}

// After the last retrace wanted, the machine runs the rest of that frame and
// stops just before the next retrace, so the frame's work is complete.
void OnRetrace(uint64_t retraces) {
  if (retraces != framesWanted) return;
  Events::ScheduleEvent(cpu.Count + Cop0::kRetracePeriod - 1, StopRun);
}

uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }

}  // namespace

bool WriteScreenshot(const std::string& path) {
  const int width = Video::display.modeWidth.load();
  const int height = Video::display.modeHeight.load();
  const int depth = Video::display.depth.load();
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  // No picture yet, or a frame buffer outside RDRAM: the picture is black.
  const uint32_t* words =
      depth == 16 || depth == 32 ? Video::FrameWords(width, height, depth) : nullptr;
  for (int y = 0; words != nullptr && y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const size_t index = static_cast<size_t>(y) * width + x;
      if (depth == 16) {
        // Two pixels a host word, the first in the upper half.
        const uint32_t p = (words[index / 2] >> (index % 2 == 0 ? 16 : 0)) & 0xFFFF;
        row[x] = qRgb(Widen5((p >> 11) & 31), Widen5((p >> 6) & 31), Widen5((p >> 1) & 31));
      } else {
        const uint32_t p = words[index];
        row[x] = qRgb((p >> 24) & 0xFF, (p >> 16) & 0xFF, (p >> 8) & 0xFF);
      }
    }
  }
  return image.save(QString::fromStdString(path), "PNG");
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
  std::string message;
  if (!Machine::InitMachine(&message)) {
    std::fprintf(stderr, "Fatal Error: %s\n", message.c_str());
    return kLoadFailed;
  }
  shell.logMmio.store(options.logMmio);
  Rdp::dumpEnabled.store(options.rdpDump);

  HeadlessAudioSink audio;
  if (!options.audioOut.empty() && !audio.RecordTo(options.audioOut.c_str())) {
    std::fprintf(stderr, "Unable to create %s\n", options.audioOut.c_str());
  }
  SetConsoleAudioSink(&audio);

  framesWanted = options.frames;
  framesDone.Reset();
  Cop0::retraceObserver = OnRetrace;

  const double start = Clock::Seconds();
  int status = kComplete;
  if (!Rom::LoadRomImage(options.rom.c_str())) {
    status = kLoadFailed;
  } else if (options.frames > 0) {
    using namespace std::chrono_literals;
    while (!framesDone.WaitFor(5ms)) {
      if (Machine::Terminated()) {
        status = kHostFault;
        break;
      }
      // Nothing but a report pauses a headless run, and nothing can resume
      // the machine after one. (The RSP and audio threads clear the running
      // flag for a moment when they raise an interrupt; that is no pause.)
      if (!shell.emulationRunning.load() && !framesDone.IsSignalled()) {
        status = kReportPaused;
        break;
      }
    }
  }
  Machine::StopEmulationThread();
  const double seconds = Clock::Seconds() - start;
  Cop0::retraceObserver = nullptr;

  if (status == kComplete && !options.screenshot.empty() && !WriteScreenshot(options.screenshot)) {
    std::fprintf(stderr, "Unable to write %s\n", options.screenshot.c_str());
  }
  if (options.inspect != nullptr) options.inspect();
  audio.FinishRecording();
  SetConsoleAudioSink(nullptr);
  if (options.stats) {
    const uint64_t instructions = cpu.Count;
    std::fprintf(options.out, "instructions: %" PRIu64 " seconds: %.3f mips: %.1f\n", instructions,
                 seconds, seconds > 0 ? instructions / seconds / 1e6 : 0.0);
  }
  Machine::ShutdownMachine();
  return status;
}

}  // namespace Headless
