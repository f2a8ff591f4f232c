#include "machine/headless_host.h"

#include "hw/ai.h"
#include "video/display.h"

HeadlessHost::HeadlessHost() : ownAudio_(AI::BufferPlayed) {}

DisplayOutput& HeadlessHost::Display() { return Video::Output(); }

void HeadlessHost::ProgramOutput(const char* text, std::size_t length) {
  std::FILE* out = programOutput_ != nullptr ? programOutput_ : stdout;
  // Flushed at once, so a script sees the text as the program prints it
  // and in order with the messages on stderr.
  if (std::fwrite(text, 1, length, out) != length || std::fflush(out) != 0) {
    outputFailed_.store(true);
  }
}

bool HeadlessHost::TakeOutputFailure() { return outputFailed_.exchange(false); }

namespace Machine {

HeadlessHost& DefaultHost() {
  static HeadlessHost host;
  return host;
}

}  // namespace Machine
