// The display processor's command interpreter: one 64-bit command per
// DPC_END_REG write, read from SP memory. It draws filled rectangles and
// colour-indexed texture rectangles into the colour image, raises the DP
// interrupt on Sync Full and appends every command to "RDP%05d.DMP".
#pragma once

#include <atomic>
#include <cstdint>

#include "core/serialize.h"

namespace Rdp {

// The display processor's state. Commands are processed on whichever
// thread wrote DPC_END_REG: the CPU's, or the RSP's during its turn. The
// turns never overlap, so the state always has one owner.
struct State {
  uint32_t commandAddress;
  uint32_t w0;
  uint32_t w1;
  uint32_t colorImageSize;
  uint32_t colorImageWidth;
  uint32_t colorImageAddress;
  uint32_t textureImageFormat;
  uint32_t textureImageSize;
  uint32_t textureImageAddress;
  uint32_t tlutAddress;
  uint32_t tlutFormat;
  uint32_t tlutSize;
  uint32_t tileRowStride;
  uint32_t fillColor;
  uint32_t texrectPending;
  uint32_t texrectLeft;
  uint32_t texrectTop;
  uint32_t texrectRight;
  uint32_t texrectBottom;

  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

// Processes the command that ends at the new DPC_END_REG, on the thread
// that wrote it.
void ProcessEndWrite();

// Number in the name of the dump file the next command goes to; it starts
// at 0 and advances after each Sync Full.
int DumpNumber();

// Whether commands are appended to the dump files (on unless switched off).
extern std::atomic<bool> dumpEnabled;

// A command that could not be dumped (an unwritable directory, a full
// disk, a link in the file's place: dumps are never written through a
// link) is lost; the first loss after dumping last worked is said once, in
// a message. Whether any was lost since ClearLostDumps().
bool LostDumps();
void ClearLostDumps();

}  // namespace Rdp
