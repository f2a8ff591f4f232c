#include "core/settings.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// A stored file larger than this is not read whole for its copy.
constexpr size_t kMostKept = 16u << 20;

// Whatever is at the record's path, read without blocking on a FIFO and
// without taking anything but a plain file.
enum class Stored { Missing, Read, NotAFile, Unreadable };

Stored ReadStored(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = Files::ErrorText(errno);
    return errno == ENOENT ? Stored::Missing : Stored::Unreadable;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *why = S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a file";
    return Stored::NotAFile;
  }
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = Files::ErrorText(errno);
      close(fd);
      return Stored::Unreadable;
    }
    if (n == 0 || bytes->size() >= kMostKept) break;
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
  close(fd);
  return Stored::Read;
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

std::string LoadSettings() {
  const std::string path = SettingsPath();
  std::vector<uint8_t> bytes;
  std::string why;
  switch (ReadStored(path, &bytes, &why)) {
    case Stored::Missing:
      ResetSettingsToDefaults();
      return "";
    case Stored::NotAFile:
    case Stored::Unreadable: {
      // What cannot be read cannot be kept either: it is left as it is.
      const SettingsRecord defaults = DefaultSettings();
      CopyIn(reinterpret_cast<const uint8_t*>(&defaults), kSize);
      return "Unable to read the settings in " + path + " (" + why +
             "). The defaults are used; settings cannot be saved there until it is mended.";
    }
    case Stored::Read:
      break;
  }
  if (bytes.size() == kSize) {
    CopyIn(bytes.data(), kSize);
    return "";
  }
  // Not a record of ours as it stands: a copy is kept before anything is
  // written over it, and only a short one (a write cut off) is taken as
  // far as it goes.
  const std::string kept = path + ".bad";
  Files::OutputFile copy;
  const bool keptCopy = copy.Open(kept) && copy.Write(bytes.data(), bytes.size()) && copy.Commit();
  if (!bytes.empty() && bytes.size() < kSize) {
    CopyIn(bytes.data(), bytes.size());
  } else {
    const SettingsRecord defaults = DefaultSettings();
    CopyIn(reinterpret_cast<const uint8_t*>(&defaults), kSize);
  }
  const std::string taken = !bytes.empty() && bytes.size() < kSize
                                ? "its " + std::to_string(bytes.size()) +
                                      " bytes were read and the rest are the defaults"
                                : "the defaults are used";
  if (!keptCopy) {
    // Without a copy the file is not replaced: nothing is lost.
    return "The settings in " + path + " are not a 720-byte record (" +
           std::to_string(bytes.size()) + " bytes); " + taken + ". Unable to keep a copy as " +
           kept + " (" + copy.Error() + "), so the file is left as it is.";
  }
  SaveSettings();
  return "The settings in " + path + " were not a 720-byte record (" +
         std::to_string(bytes.size()) + " bytes); " + taken + ". The file is kept as " + kept +
         ".";
}

bool SaveSettings() {
  uint8_t bytes[kSize];
  CopyOut(bytes);
  if (!Files::MakeDirectories(SettingsDirectory())) return false;
  const std::string path = SettingsPath();
  // A directory or a device in the record's place is never written into.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
  Files::OutputFile file;
  return file.Open(path) && file.Write(bytes, kSize) && file.Commit();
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
