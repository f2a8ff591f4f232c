#include "app/headless.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "audio/mixer_recorder.h"
#include "core/flags.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "hw/ai.h"
#include "hw/vi.h"
#include "machine/headless_host.h"
#include "machine/lifecycle.h"
#include "machine/rom_image.h"
#include "machine/save_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "rsp/rdp.h"
#include "shell/rom_loading.h"
#include "video/display.h"

namespace Headless {

namespace {

uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }

// The signal that asked the run to end, if one did.
std::atomic<int> endingSignal{0};

// A signal only pauses the machine (an atomic operation, safe here): the
// runner, waiting for the machine to park, then ends the run.
void OnEndingSignal(int signal) {
  endingSignal.store(signal);
  Machine::Pause();
}

// For the length of a run, SIGTERM, SIGINT and SIGHUP end it in order.
class SignalWatch {
 public:
  SignalWatch() {
    endingSignal.store(0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, OnEndingSignal);
  }
  ~SignalWatch() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
};

void Say(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// A picture the run was asked for: at the end of a given frame, or of the
// run (the final one, taken after the machine stopped).
struct PictureOutput {
  uint64_t frame = 0;
  bool final = false;
  bool taken = false;
  Files::OutputFile file;
};

// How a run that was not cut short ended.
enum class Ending { Broken, Frames, R30 };

bool TakePicture(PictureOutput* picture) {
  const std::string png = Png::Encode(Screenshot());
  picture->taken = true;
  return picture->file.Write(png.data(), png.size());
}

// The number of pixels in which two pictures differ, all of them when
// their sizes do.
uint64_t DifferingPixels(const Png::Image& a, const Png::Image& b) {
  if (a.width != b.width || a.height != b.height) {
    return std::max<uint64_t>(a.pixels.size(), b.pixels.size());
  }
  uint64_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i] ? 1 : 0;
  return count;
}

}  // namespace

Png::Image Screenshot() {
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
  return image;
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
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say("Unable to write the ROM's header fields to standard output");
    return kOutputFailed;
  }
  return kComplete;
}

int Run(const Options& options) {
  // Everything the run needs from files, and every file it is asked to
  // write, is checked before the machine starts: a mistake costs nothing,
  // and an existing file is never touched by a run that cannot start.
  Png::Image reference;
  if (!options.compare.empty() && !Png::Read(options.compare, &reference)) {
    Say("Unable to read the reference picture " + options.compare);
    return kLoadFailed;
  }
  std::vector<std::unique_ptr<PictureOutput>> pictures;
  for (const Capture& capture : options.captures) {
    auto picture = std::make_unique<PictureOutput>();
    picture->frame = capture.frame;
    pictures.push_back(std::move(picture));
  }
  if (!options.screenshot.empty()) {
    auto picture = std::make_unique<PictureOutput>();
    picture->final = true;
    pictures.push_back(std::move(picture));
  }
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string& path =
        i < options.captures.size() ? options.captures[i].path : options.screenshot;
    if (!pictures[i]->file.Open(path)) {
      Say("Unable to write " + path + ": " + pictures[i]->file.Error());
      return kOutputFailed;
    }
  }
  Files::OutputFile stateOutput;
  if (!options.saveState.empty() && !stateOutput.Open(options.saveState)) {
    Say("Unable to write " + options.saveState + ": " + stateOutput.Error());
    return kOutputFailed;
  }
  MixerRecorder recorder(AI::BufferPlayed);
  if (!options.audioOut.empty() && !recorder.RecordTo(options.audioOut)) {
    Say("Unable to write " + options.audioOut + ": " + recorder.Error());
    return kOutputFailed;
  }

  HeadlessHost host;
  host.SendProgramOutputTo(options.out);
  SetHost(&host);
  std::string message;
  if (!Machine::InitMachine(&message)) {
    std::fprintf(stderr, "Fatal Error: %s\n", message.c_str());
    SetHost(nullptr);
    return kLoadFailed;
  }
  debug.logMmio.store(options.logMmio);
  Rdp::dumpEnabled.store(options.rdpDump);
  Mmio::ClearLostLines();
  Rdp::ClearLostDumps();

  // Recorded through the sound engine, on SDL's silent device: a run
  // without a window never plays to the sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!options.audioOut.empty()) host.Use(static_cast<ConsoleAudioSink*>(&recorder));

  auto signals = std::make_unique<SignalWatch>();

  // The run stops at the end of every frame a picture is wanted at, and
  // for good just before retrace frames + 1, counted from where it starts:
  // the machine counts retraces from its reset, and a state brings its
  // count along.
  std::vector<uint64_t> stops;
  for (const Capture& capture : options.captures) {
    if (capture.frame < options.frames) stops.push_back(capture.frame);
  }
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  stops.push_back(options.frames);
  uint64_t startRetraces = 0;
  uint64_t startCount = 0;
  Machine::StopAfterFrames(stops.front());
  Machine::StopWhenR30Set(options.untilR30);

  const double start = Clock::Seconds();
  // A run of no frames runs nothing: its outputs show the machine as it
  // was loaded.
  const bool fromState = !options.loadState.empty();
  const bool hold = fromState || options.frames == 0;
  bool loaded = Shell::LoadRomImage(
      options.rom.c_str(), hold ? Shell::AfterLoading::Hold : Shell::AfterLoading::Run);
  if (loaded && fromState) {
    std::string error;
    loaded = SaveState::LoadFromFile(options.loadState, &error);
    if (!loaded) {
      Say(error);
    } else {
      Machine::RunWhileParked([&] {
        startRetraces = VI::state.retraceCount;
        startCount = Events::count;
      });
      Machine::StopAfterFrames(startRetraces + stops.front());
      // The look at register 30 is due a period after the state's count.
      Machine::StopWhenR30Set(options.untilR30);
    }
  }
  if (loaded && hold && options.frames > 0) Machine::Resume();
  // A signal that came while the image loaded was undone by the start.
  if (endingSignal.load() != 0) Machine::Pause();
  int status = kComplete;
  Ending ending = Ending::Broken;
  bool outputFailed = false;
  if (!loaded) {
    status = kLoadFailed;
  } else if (options.frames == 0) {
    ending = Ending::Frames;
  } else {
    for (size_t leg = 0;; ++leg) {
      Machine::WaitUntilPaused();
      if (Machine::Terminated()) {
        status = kHostFault;
      } else if (endingSignal.load() != 0) {
        status = kSignalled + endingSignal.load();
      } else if (Machine::StoppedByR30()) {
        ending = Ending::R30;
      } else if (!Machine::FramesDone()) {
        // Nothing but a report pauses a headless run before its frames are
        // done, and nothing can resume the machine after one.
        status = kReportPaused;
      } else {
        Machine::RunWhileParked([&] {
          for (auto& picture : pictures) {
            if (picture->final || picture->frame != stops[leg]) continue;
            if (!TakePicture(picture.get())) outputFailed = true;
          }
        });
        if (leg + 1 < stops.size() && endingSignal == 0) {
          Machine::StopAfterFrames(startRetraces + stops[leg + 1]);
          Machine::Resume();
          continue;
        }
        if (endingSignal.load() != 0) {
          status = kSignalled + endingSignal.load();
        } else {
          ending = Ending::Frames;
        }
      }
      break;
    }
  }
  const bool reachedEnd = status == kComplete && ending != Ending::Broken;
  std::string finalState;
  if (reachedEnd && stateOutput.IsOpen()) {
    Machine::RunWhileParked([&finalState] { finalState = SaveState::Capture(); });
  }
  Machine::StopEmulationThread();
  Machine::StopAfterFrames(0);
  Machine::StopWhenR30Set(false);
  const double seconds = Clock::Seconds() - start;
  signals.reset();

  // The verdict of a program that reports through register 30: -1 is a
  // pass, anything else the failing test's number. One that never set it
  // within the frames allowed has hung.
  if (reachedEnd && options.untilR30) {
    const uint32_t r30 = cpu.GPR[30];
    if (r30 == 0) {
      Say("The program did not set r30 within " + std::to_string(options.frames) + " frames");
      status = kTimedOut;
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "r30: %08X (%s)", r30,
                    r30 == 0xFFFFFFFF ? "passed" : "failed");
      Say(text);
      if (r30 != 0xFFFFFFFF) status = kTestFailed;
    }
  }

  // The requested outputs appear only for a run that reached its end.
  bool differs = false;
  if (reachedEnd) {
    const Png::Image final = Screenshot();
    for (auto& picture : pictures) {
      if (picture->final) {
        const std::string png = Png::Encode(final);
        picture->taken = true;
        if (!picture->file.Write(png.data(), png.size())) outputFailed = true;
      }
      if (!picture->taken) {
        Say(picture->file.Path() + " was not written: the run ended before frame " +
            std::to_string(picture->frame));
        outputFailed = true;
        picture->file.Discard();
      } else if (!picture->file.Commit()) {
        Say("Unable to write " + picture->file.Path() + ": " + picture->file.Error());
        outputFailed = true;
      }
    }
    if (stateOutput.IsOpen()) {
      const std::string file = SaveState::Encode(finalState, SaveState::RunningIdentity());
      if (file.empty() || !stateOutput.Write(file.data(), file.size()) || !stateOutput.Commit()) {
        Say("Unable to write " + options.saveState + ": " +
            (file.empty() ? std::string("out of memory") : stateOutput.Error()));
        outputFailed = true;
      }
    }
    if (!options.compare.empty()) {
      const uint64_t count = DifferingPixels(final, reference);
      if (count != 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "The picture (%dx%d) differs from %s (%dx%d) in %" PRIu64 " pixels",
                      final.width, final.height, options.compare.c_str(), reference.width,
                      reference.height, count);
        Say(text);
        differs = true;
      }
    }
  }
  pictures.clear();
  if (options.inspect != nullptr) options.inspect();
  if (!recorder.FinishRecording(reachedEnd)) {
    Say("Unable to write " + options.audioOut + ": " + recorder.Error());
    outputFailed = true;
  }
  // The register log has said what it lost, once.
  if (options.logMmio && Mmio::LostLines()) outputFailed = true;
  if (host.TakeOutputFailure()) {
    Say("Unable to write the program's text to standard output");
    outputFailed = true;
  }
  if (options.stats) {
    const uint64_t instructions = Events::count - startCount;
    std::fprintf(options.out, "instructions: %" PRIu64 " seconds: %.3f mips: %.1f\n", instructions,
                 seconds, seconds > 0 ? instructions / seconds / 1e6 : 0.0);
    if (std::fflush(options.out) != 0 || std::ferror(options.out)) {
      Say("Unable to write the statistics line to standard output");
      outputFailed = true;
    }
  }
  Machine::ShutdownMachine();
  SetHost(nullptr);

  // A test's verdict outranks a lost output, which outranks a picture that
  // differs; every one of them has been said above.
  if (status == kComplete && outputFailed) status = kOutputFailed;
  if (status == kComplete && differs) status = kPictureDiffers;
  return status;
}

}  // namespace Headless
