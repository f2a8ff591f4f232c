#include "hw/mmio_log.h"

#include <cstdio>

#include "core/lifecycle.h"
#include "core/rom_image.h"
#include "core/shell_flags.h"
#include "cpu/cpu_state.h"

namespace Mmio {

namespace {

FILE* OpenForAppend() {
  FILE* file = std::fopen("mmio.log", "r+");
  if (file == nullptr) file = std::fopen("mmio.log", "w");
  if (file != nullptr) std::fseek(file, 0, SEEK_END);
  return file;
}

}  // namespace

void LogMmioAccess(int direction, const char* text, uint32_t value) {
  if (!shell.logMmio.load(std::memory_order_relaxed)) return;
  auto write = [&] {
    FILE* file = OpenForAppend();
    if (file == nullptr) return;  // nowhere to write: the line is dropped
    std::fprintf(file, "%08X: %s %s (%08X)\n", cpu.PC,
                 direction == Read ? "Read from" : "Write to", text, value);
    std::fclose(file);
  };
  // The PC belongs to the emulation thread; a line from the RSP's thread
  // reads it while that thread holds still.
  if (Machine::OnEmulationThread()) {
    write();
  } else {
    Machine::RunWhileParked(write);
  }
}

void LogMmioBanner() {
  if (!shell.logMmio.load(std::memory_order_relaxed)) return;
  FILE* file = OpenForAppend();
  if (file == nullptr) return;
  std::fprintf(file, "\n *** %s loaded ***\n", Rom::loadedImage.path);
  std::fclose(file);
}

}  // namespace Mmio
