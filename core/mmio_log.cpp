#include "core/mmio_log.h"

#include <cstdio>
#include <string>

#include "core/flags.h"
#include "core/run_control.h"

namespace Mmio {

namespace {

FILE* OpenForAppend() {
  FILE* file = std::fopen("mmio.log", "r+");
  if (file == nullptr) file = std::fopen("mmio.log", "w");
  if (file != nullptr) std::fseek(file, 0, SEEK_END);
  return file;
}

void WriteLine(int direction, const std::string& text, uint32_t value) {
  FILE* file = OpenForAppend();
  if (file == nullptr) return;  // nowhere to write: the line is dropped
  std::fprintf(file, "%08X: %s %s (%08X)\n", Machine::ProgramCounter(),
               direction == Read ? "Read from" : "Write to", text.c_str(), value);
  std::fclose(file);
}

}  // namespace

void LogMmioAccess(int direction, const char* text, uint32_t value) {
  if (!debug.logMmio.load(std::memory_order_relaxed)) return;
  if (Machine::OnEmulationThread()) {
    WriteLine(direction, text, value);
  } else {
    Machine::Post([direction, line = std::string(text), value] { WriteLine(direction, line, value); });
  }
}

void LogMmioBanner(const std::string& romPath) {
  if (!debug.logMmio.load(std::memory_order_relaxed)) return;
  FILE* file = OpenForAppend();
  if (file == nullptr) return;
  std::fprintf(file, "\n *** %s loaded ***\n", romPath.c_str());
  std::fclose(file);
}

}  // namespace Mmio
