#include "core/settings.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/flags.h"

namespace Settings {

SettingsRecord settings = DefaultSettings();

namespace {

constexpr size_t kSize = sizeof(SettingsRecord);

// The record is copied byte by byte with relaxed atomics, so a video flag
// flipped on another thread meanwhile is never a torn or racy read.
void CopyOut(uint8_t* out) {
  auto* bytes = reinterpret_cast<uint8_t*>(&settings);
  for (size_t i = 0; i < kSize; ++i) {
    out[i] = std::atomic_ref<uint8_t>(bytes[i]).load(std::memory_order_relaxed);
  }
}

void CopyIn(const uint8_t* in, size_t count) {
  auto* bytes = reinterpret_cast<uint8_t*>(&settings);
  for (size_t i = 0; i < count && i < kSize; ++i) {
    std::atomic_ref<uint8_t>(bytes[i]).store(in[i], std::memory_order_relaxed);
  }
}

// mkdir -p
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

constexpr uint8_t kController1Codes[14] = {0x9D, 0x36, 0x35, 0x1A, 0x1B, 0x1C, 0x17,
                                           0x24, 0x26, 0x25, 0xC8, 0xCB, 0xCD, 0xD0};

}  // namespace

SettingsRecord DefaultSettings() {
  SettingsRecord record;
  std::memset(&record, 0, sizeof record);
  record.windowed = 1;
  record.registersWindowPos[0] = record.registersWindowPos[1] = 16;
  record.memoryWindowPos[0] = record.memoryWindowPos[1] = 32;
  // Controller 1 on the keyboard: right Ctrl, right Shift, slash, the
  // brackets, Enter, I/J/L/K for the C buttons and the arrow keys; the
  // stick on the mouse.
  ControllerSettings& first = record.controllers[0];
  first.enabled = 1;
  for (int i = 0; i < 14; ++i) {
    first.kind[i] = 1;
    first.code[i] = kController1Codes[i];
  }
  first.stickKind = 5;
  record.audioDevice = 0;
  record.forceSoftwareMixing = 1;
  record.bitsPerSample = 16;
  record.sampleRateCode = 44;
  record.channels = 2;
  record.highQualityMixing = 1;
  record.interpolation = 1;
  record.mixerPriority = 1;
  record.mixMode = 2;
  return record;
}

std::string SettingsDirectory() {
  if (const char* dir = std::getenv("MORVAN_CONFIG_HOME"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.config";
  }
  return base + "/project-morvane/" + kVersion;
}

std::string SettingsPath() { return SettingsDirectory() + "/Config"; }

void LoadSettings() {
  uint8_t buffer[kSize];
  size_t got = 0;
  if (FILE* file = std::fopen(SettingsPath().c_str(), "rb")) {
    got = std::fread(buffer, 1, kSize, file);
    std::fclose(file);
  }
  if (got == 0) {
    ResetSettingsToDefaults();
    return;
  }
  CopyIn(buffer, got);
  // A short record was completed from what the process held; store the
  // whole of it so the next start reads it back the same.
  if (got < kSize) SaveSettings();
}

bool SaveSettings() {
  uint8_t bytes[kSize];
  CopyOut(bytes);
  const std::string dir = SettingsDirectory();
  if (!Files::MakeDirectories(dir)) return false;
  const std::string path = SettingsPath();
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  fchmod(fd, 0644);
  const bool written = WriteAll(fd, bytes, kSize) && fsync(fd) == 0;
  if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void ResetSettingsToDefaults() {
  const SettingsRecord defaults = DefaultSettings();
  CopyIn(reinterpret_cast<const uint8_t*>(&defaults), kSize);
  SaveSettings();
}

void RememberDirectory(char (&field)[256], const std::string& chosenPath) {
  const size_t slash = chosenPath.find_last_of('/');
  if (slash == std::string::npos) return;
  // A directory too long for the field is not remembered rather than cut.
  if (slash + 1 >= sizeof field) return;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, chosenPath.data(), slash + 1);
  SaveSettings();
}

}  // namespace Settings
