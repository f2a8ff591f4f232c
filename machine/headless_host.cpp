#include "machine/headless_host.h"

#include "hw/ai.h"
#include "video/display.h"

HeadlessHost::HeadlessHost() : ownAudio_(AI::BufferPlayed) {}

DisplayOutput& HeadlessHost::Display() { return Video::Output(); }

namespace Machine {

HeadlessHost& DefaultHost() {
  static HeadlessHost host;
  return host;
}

}  // namespace Machine
