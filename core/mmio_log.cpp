/*
 * Appends register-access lines and image-load banners to the log file, which is opened and closed
 * for each append. Access lines are written on the emulation thread; calls from other threads are
 * posted there. Any failure sets a lost flag and shows a message. Only the first failure since the
 * last successful append shows one; ClearLostLines resets both flags. Both entry points do nothing
 * while the debug flag is off.
 */
#include "core/mmio_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/flags.h"
#include "core/host.h"
#include "core/run_control.h"
#include "platform/files.h"

namespace Mmio {

namespace {

constexpr const char* kFileName = "mmio.log";

std::atomic<bool> lost{false};
// Said once for a run of failures; a line that gets through again re-arms it.
std::atomic<bool> warned{false};

void Lose(const std::string& why) {
  lost.store(true);
  // exchange returns the previous value, so only the first failure since re-arming shows a
  // message.
  if (warned.exchange(true)) return;
  UI().ShowMessage(std::string("Unable to write ") + kFileName + ": " + why +
                       "\n\nRegister accesses are not being logged.",
                   "", MessageOwner::None);
}

// Appends one piece of text to the log, all of it or (said once) nothing.
void Append(const std::string& text) {
  std::string why;
  std::FILE* file = Files::OpenForAppendHere(kFileName, &why);
  if (file == nullptr) {
    Lose(why);
    return;
  }
  int error = 0;
  // The first errno is kept, but later steps still run so the file is always closed.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) error = errno;
  if (std::fflush(file) != 0 && error == 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error != 0) {
    Lose(Files::ErrorText(error));
    return;
  }
  // A success re-arms the message but leaves lost set until ClearLostLines.
  warned.store(false);
}

void WriteLine(int direction, const std::string& text, uint32_t value) {
  char head[32];
  // For example, a read at PC 0x80000400 gives "80000400: Read from ", 20 characters, which fits
  // in 32.
  std::snprintf(head, sizeof head, "%08X: %s ", Machine::ProgramCounter(),
                direction == Read ? "Read from" : "Write to");
  char tail[16];
  std::snprintf(tail, sizeof tail, " (%08X)\n", value);
  Append(head + text + tail);
}

}  // namespace

void LogMmioAccess(int direction, const char* text, uint32_t value) {
  if (!debug.logMmio.load(std::memory_order_relaxed)) return;
  if (Machine::OnEmulationThread()) {
    WriteLine(direction, text, value);
  } else {
    // The text is copied into the lambda so the posted line does not depend on the caller's
    // buffer.
    Machine::Post(
        [direction, line = std::string(text), value] { WriteLine(direction, line, value); });
  }
}

void LogMmioBanner(const std::string& romPath) {
  if (!debug.logMmio.load(std::memory_order_relaxed)) return;
  Append("\n *** " + romPath + " loaded ***\n");
}

bool LostLines() { return lost.load(); }

void ClearLostLines() {
  lost.store(false);
  warned.store(false);
}

}  // namespace Mmio
