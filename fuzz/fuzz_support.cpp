/*
 * Helpers shared by the fuzz targets: a memfd holding the input bytes and reachable by a
 * /proc/self/fd path, a per-process scratch directory made once and removed by an atexit handler,
 * a whole-buffer file writer, and a host whose user interface ignores progress, menu and title
 * calls. QuietHost keeps its interface and host as function-local statics, so both outlive every
 * caller.
 */
#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/host.h"
#include "machine/headless_host.h"

namespace Fuzz {

MemoryFile::MemoryFile(const uint8_t* data, size_t size) {
  fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) std::abort();
  // write may take fewer bytes than asked, so the loop runs until all size bytes are in; a zero or
  // failed write aborts. With size 0 the file stays empty.
  for (size_t at = 0; at < size;) {
    const ssize_t n = write(fd_, data + at, size - at);
    if (n <= 0) std::abort();
    at += static_cast<size_t>(n);
  }
  // The path works only while fd_ is open, and the destructor closes it.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

const std::string& ScratchDirectory() {
  static const std::string dir = [] {
    // Memory-backed where the system has it: the settings target syncs
    // every file it stores.
    const char* base = std::getenv("TMPDIR");
    const std::string root = base != nullptr && *base != '\0' ? base
                             : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                             : "/tmp";
    std::string made = root + "/morvane-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(made);
    // The atexit handler must be a captureless lambda, so it reads this static copy of the path.
    static const std::string removed = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed, ignored);
    });
    return made;
  }();
  return dir;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // With size 0, fwrite is skipped, but "wb" has still emptied the file.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // A failed fclose, for example a failed flush, also yields false.
  return std::fclose(file) == 0 && written;
}

namespace {

// Messages are dropped: a fuzzer shows thousands a second (unless
// MORVANE_FUZZ_MESSAGES is set, when they go to stderr).
class QuietUserInterface : public HeadlessUserInterface {
 public:
  QuietUserInterface() : HeadlessUserInterface(false) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageOwner) override {
    if (verbose_) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }

 private:
  const bool verbose_ = std::getenv("MORVANE_FUZZ_MESSAGES") != nullptr;

 public:
  void OpenProgressWindow(const std::string&, const std::string&, int) override {}
  void StepProgress() override {}
  void SetProgressPercent(int) override {}
  void CloseProgressWindow() override {}
  void ShowWaitWindow(const std::string&, const std::string&) override {}
  void CloseWaitWindow() override {}
  void EnableMenuItem(int, bool) override {}
  void CheckMenuItem(int, bool) override {}
  void SetWindowTitle(const std::string&) override {}
};

}  // namespace

void QuietHost() {
  // Both are built on the first call; later calls install the same objects again.
  static QuietUserInterface ui;
  static HeadlessHost host;
  host.Use(&ui);
  SetHost(&host);
}

}  // namespace Fuzz
