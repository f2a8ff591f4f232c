/*
 * Turns argv into a CommandLine in two passes. A loop reads each argument, fills Options, and
 * notes which mode switches and which headless-only options appeared. A set of checks then picks
 * the mode and rejects combinations that cannot go together. Help wins over every other mode, then
 * --rom-info, then the desktop program unless --headless was given. Numbers go through ParseCount,
 * which keeps them within kMaxFrames, and errors come back as text for the caller to print before
 * the usage.
 */
#include "app/command_line.h"

#include <algorithm>
#include <vector>

namespace Headless {

namespace {

// Digits only, within [least, kMaxFrames]: no sign, no blanks, nothing after
// the number, and nothing so big it wraps round.
bool ParseCount(const std::string& text, uint64_t least, uint64_t* value) {
  // Leading zeros are accepted up to this length, so "007" reads as 7.
  if (text.empty() || text.size() > 20) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so n is at most kMaxFrames before the next multiply and n * 10 + 9
    // stays far inside uint64_t; "4294967296" fails on its last digit.
    if (n > kMaxFrames) return false;
  }
  // least is 0 for --frames and 1 for --timeout-frames and for --screenshot-at frames.
  if (n < least) return false;
  *value = n;
  return true;
}

std::string CountError(const char* option, uint64_t least, const std::string& text) {
  return std::string(option) + " needs a whole number from " + std::to_string(least) + " to " +
         std::to_string(kMaxFrames) + ", not \"" + text + "\"";
}

}  // namespace

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: morvan [ROM]\n"
               "       morvan --headless [--frames N] [--screenshot FILE.png]\n"
               "                         [--screenshot-at N:FILE.png]... [--compare REF.png]\n"
               "                         [--until-r30 [--timeout-frames N]] [--stats]\n"
               "                         [--load-state FILE.mst] [--save-state FILE.mst]\n"
               "                         [--log-mmio] [--audio-out FILE.wav] [--no-rdp-dump] ROM\n"
               "       morvan --rom-info ROM\n");
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
  *line = CommandLine{};
  Options& options = line->options;
  bool headless = false;
  bool help = false;
  bool framesGiven = false;
  bool timeoutGiven = false;
  bool romInfo = false;
  uint64_t timeout = 0;
  // Options that mean something only to a headless run.
  std::string headlessOption;
  bool onlyRoms = false;  // after "--"
  int roms = 0;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop never reads
    // that value as an option or a ROM; an option given last, with no value after it, fails.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    auto count = [&](uint64_t least, uint64_t* out) {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseCount(text, least, out)) {
        *error = CountError(arg.c_str(), least, text);
        return false;
      }
      return true;
    };
    // A bare "-" counts as a ROM path, as does every argument after "--", even one starting with a
    // dash.
    if (onlyRoms || arg.empty() || arg[0] != '-' || arg == "-") {
      // A second ROM is an error rather than a replacement of the first.
      if (++roms > 1) {
        *error = "Only one ROM can be run at a time (also given: " + arg + ")";
        return false;
      }
      options.rom = arg;
      continue;
    }
    const bool known = arg == "--headless" || arg == "--help" || arg == "-h" ||
                       arg == "--rom-info" || arg == "--";
    // Only the first option outside the mode switches is kept, so the error for a desktop or
    // --rom-info run names that one; an unknown option fails below anyway.
    if (!known && headlessOption.empty()) headlessOption = arg;
    if (arg == "--") {
      onlyRoms = true;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--rom-info") {
      if (!value(&line->romInfo)) return false;
      romInfo = true;
    } else if (arg == "--frames") {
      if (!count(0, &options.frames)) return false;
      framesGiven = true;
    } else if (arg == "--timeout-frames") {
      if (!count(1, &timeout)) return false;
      timeoutGiven = true;
    } else if (arg == "--until-r30") {
      options.untilR30 = true;
    } else if (arg == "--screenshot") {
      if (!value(&options.screenshot)) return false;
    } else if (arg == "--screenshot-at") {
      std::string text;
      if (!value(&text)) return false;
      // Splits at the first colon, so "5:shots/a:b.png" gives frame 5 and path "shots/a:b.png"; an
      // empty frame part or an empty path fails.
      const size_t colon = text.find(':');
      Capture capture;
      if (colon == std::string::npos || colon + 1 == text.size() ||
          !ParseCount(text.substr(0, colon), 1, &capture.frame)) {
        *error = "--screenshot-at needs N:FILE.png with a frame N from 1 to " +
                 std::to_string(kMaxFrames) + ", not \"" + text + "\"";
        return false;
      }
      capture.path = text.substr(colon + 1);
      options.captures.push_back(capture);
    } else if (arg == "--compare") {
      if (!value(&options.compare)) return false;
    } else if (arg == "--load-state") {
      if (!value(&options.loadState)) return false;
    } else if (arg == "--save-state") {
      if (!value(&options.saveState)) return false;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--log-mmio") {
      options.logMmio = true;
    } else if (arg == "--audio-out") {
      if (!value(&options.audioOut)) return false;
    } else if (arg == "--no-rdp-dump") {
      options.rdpDump = false;
    } else {
      *error = "Unknown option " + arg;
      return false;
    }
  }

  // Help is checked first, so --help together with any other valid options only prints the usage.
  if (help) {
    line->mode = CommandLine::Mode::Help;
    return true;
  }
  if (romInfo) {
    // --rom-info takes its ROM as its own value, so a positional ROM, --headless or any headless
    // option is refused alongside it.
    if (headless || roms > 0 || !headlessOption.empty()) {
      *error = "--rom-info takes only the ROM whose header it prints";
      return false;
    }
    line->mode = CommandLine::Mode::RomInfo;
    return true;
  }
  // The desktop program accepts a ROM but no headless option.
  if (!headless) {
    if (!headlessOption.empty()) {
      *error = headlessOption + " needs --headless";
      return false;
    }
    line->mode = CommandLine::Mode::Desktop;
    return true;
  }
  if (roms == 0) {
    *error = "--headless needs a ROM";
    return false;
  }
  // Under --until-r30, frames becomes the time limit: the --timeout-frames value, or
  // kDefaultTimeoutFrames when none was given.
  if (options.untilR30) {
    if (framesGiven) {
      *error = "--frames cannot be used with --until-r30: --timeout-frames N sets how long "
               "the program may take";
      return false;
    }
    options.frames = timeoutGiven ? timeout : kDefaultTimeoutFrames;
  } else if (timeoutGiven) {
    *error = "--timeout-frames needs --until-r30";
    return false;
  }
  for (const Capture& capture : options.captures) {
    // A capture at exactly the last frame is allowed: with --frames 60, 60:a.png passes and
    // 61:a.png fails. This check runs after frames has taken its --until-r30 value.
    if (capture.frame > options.frames) {
      *error = "--screenshot-at " + std::to_string(capture.frame) +
               " is past the run's last frame (" + std::to_string(options.frames) + ")";
      return false;
    }
  }
  // Two outputs into one file would leave only the one written last.
  std::vector<std::string> outputs;
  if (!options.screenshot.empty()) outputs.push_back(options.screenshot);
  if (!options.audioOut.empty()) outputs.push_back(options.audioOut);
  if (!options.saveState.empty()) outputs.push_back(options.saveState);
  for (const Capture& capture : options.captures) outputs.push_back(capture.path);
  // Sorting brings equal names together, so adjacent_find finds any repeat; names are compared as
  // the text given, and the --compare reference is read rather than written, so it is not
  // included.
  std::sort(outputs.begin(), outputs.end());
  const auto twice = std::adjacent_find(outputs.begin(), outputs.end());
  if (twice != outputs.end()) {
    *error = *twice + " is named for two outputs";
    return false;
  }
  line->mode = CommandLine::Mode::Headless;
  return true;
}

}  // namespace Headless
