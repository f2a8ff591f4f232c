/*
 * Shared helpers for the tests. They locate ROM fixtures, bring up one headless host and machine,
 * load ROM images that stay stopped, and run emulation until a test's predicate holds. They also
 * read and write whole files and hand out temporary directories that are removed when the process
 * ends. LoadParked resets memory through FreshMemory before each load, and RunUntilImpl stops the
 * emulation thread when it returns.
 */
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/memory.h"
#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "shell/rom_loading.h"

namespace TestSupport {

std::string TestRom(const std::string& name, const std::string& extension) {
  return std::string(MORVANE_TEST_ROM_DIR) + "/" + name + "." + extension;
}

std::string SharedRomDir() {
  const std::string dir = MORVANE_SHARED_ROM_DIR;
  struct stat info;
  // Empty when the path is missing or is not a directory, so callers can tell there is nothing to
  // use.
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return dir;
}

HeadlessHost& Host() {
  // The default host is installed only if none is installed yet.
  if (!HostInstalled()) SetHost(&Machine::DefaultHost());
  return Machine::DefaultHost();
}

void SetUi(UserInterface* ui) { Host().Use(ui); }

// The machine is initialised only while no memory is mapped. The emulation thread is then stopped
// before the map is cleared and its pieces recommitted; a failed ASSERT returns from this function
// early.
void FreshMemory() {
  if (Memory::base == nullptr) {
    std::string message;
    ASSERT_TRUE(Machine::InitMachine(&message)) << message;
  }
  Machine::StopEmulationThread();
  Memory::ClearMemoryMap();
  ASSERT_TRUE(Memory::RecommitPieces());
}

bool LoadParked(const std::string& path) {
  FreshMemory();
  // Hold keeps the machine from running after the load, and the wait ensures the caller gets it
  // stopped.
  const bool loaded = Shell::LoadRomImage(path.c_str(), Shell::AfterLoading::Hold);
  if (loaded) Machine::WaitUntilStopped();
  return loaded;
}

bool RunUntilImpl(bool (*pred)(void*), void* context, uint64_t counts) {
  // The limit is absolute: the current count plus the budget. The predicate is checked while the
  // machine is parked, and the thread is stopped whichever way RunUntil ends.
  const uint64_t limit = Machine::Count() + counts;
  const bool held = Machine::RunUntil([&] {
    bool done = false;
    Machine::RunWhileParked([&] { done = pred(context); });
    return done;
  }, limit);
  Machine::StopEmulationThread();
  return held;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc replaces the whole file; an empty vector leaves an empty file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Removes the directories a test process made when it ends.
struct TempDirs {
  std::vector<std::filesystem::path> made;
  ~TempDirs() {
    std::error_code ignored;
    for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
  }
};
// Its destructor runs at process exit and removes every directory handed out, ignoring errors.
TempDirs tempDirs;

}  // namespace

std::string TempDir(const std::string& name) {
  // Tests run in parallel processes from one directory: each process gets
  // its own.
  const auto dir =
      std::filesystem::current_path() / ("tmp_" + name + "_" + std::to_string(getpid()));
  // Leftovers from an earlier process with the same pid are removed first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tempDirs.made.push_back(dir);
  return dir.string();
}

}  // namespace TestSupport
