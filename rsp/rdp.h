// The display processor's command interpreter: one 64-bit command per
// DPC_END_REG write, read from SP memory. It draws filled rectangles and
// colour-indexed texture rectangles into the colour image, raises the DP
// interrupt on Sync Full and appends every command to "RDP%05d.DMP".
#pragma once

#include <atomic>

namespace Rdp {

// Processes the command that ends at the new DPC_END_REG, on the thread
// that wrote it.
void ProcessEndWrite();
// Machine reset of the colour image and a pending texture rectangle.
void Reset();

// Number in the name of the dump file the next command goes to; it starts
// at 0 and advances after each Sync Full.
int DumpNumber();

// Whether commands are appended to the dump files (on unless switched off).
extern std::atomic<bool> dumpEnabled;

}  // namespace Rdp
