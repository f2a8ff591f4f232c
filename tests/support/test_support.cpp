#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/rom_image.h"
#include "core/shell_flags.h"

namespace TestSupport {

std::string TestRom(const std::string& name, const std::string& extension) {
  return std::string(MORVANE_TEST_ROM_DIR) + "/" + name + "." + extension;
}

std::string SharedRomDir() {
  const std::string dir = MORVANE_SHARED_ROM_DIR;
  struct stat info;
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return dir;
}

void FreshMemory() {
  if (Memory::base == nullptr) {
    std::string message;
    ASSERT_TRUE(Machine::InitMachine(&message)) << message;
  }
  Machine::StopEmulationThread();
  ASSERT_TRUE(Memory::RecommitPieces());
  Memory::ClearMemoryMap();
}

bool LoadParked(const std::string& path) {
  FreshMemory();
  shell.debuggerOpen.store(true);  // the loader leaves the machine parked
  const bool loaded = Rom::LoadRomImage(path.c_str());
  shell.debuggerOpen.store(false);
  // Wait for the new thread to park: what the test changes from here on is
  // then seen by the machine when it is resumed, and never raced.
  if (loaded) Machine::RunWhileParked([] {});
  return loaded;
}

bool RunUntilImpl(bool (*pred)(void*), void* context, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  // The predicate looks at the machine only while it is parked.
  bool held = false;
  while (!held && std::chrono::steady_clock::now() < deadline) {
    Machine::Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Machine::PauseAndWait();
    held = pred(context);
    if (Machine::Terminated()) break;
  }
  Machine::StopEmulationThread();
  return held || pred(context);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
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
TempDirs tempDirs;

}  // namespace

std::string TempDir(const std::string& name) {
  // Tests run in parallel processes from one directory: each process gets
  // its own.
  const auto dir =
      std::filesystem::current_path() / ("tmp_" + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tempDirs.made.push_back(dir);
  return dir.string();
}

}  // namespace TestSupport
