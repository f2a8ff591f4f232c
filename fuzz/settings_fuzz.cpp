// The settings loader on any stored file: whatever it holds, the record
// that results is stored as 720 bytes, and a file of another size is kept
// byte for byte as Config.bad first.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::QuietHost();
  setenv("MORVAN_CONFIG_HOME", (Fuzz::ScratchDirectory() + "/config").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = Settings::SettingsDirectory();
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir + "/Config.bad");
  if (!Fuzz::WriteFile(Settings::SettingsPath(), data, size)) std::abort();
  Settings::settings = Settings::DefaultSettings();
  const std::string warning = Settings::LoadSettings();
  const std::vector<uint8_t> stored = Read(Settings::SettingsPath());
  if (stored.size() != sizeof(Settings::SettingsRecord)) std::abort();
  const bool ours = size == sizeof(Settings::SettingsRecord);
  if (ours != warning.empty()) std::abort();
  if (!ours && Read(dir + "/Config.bad") != std::vector<uint8_t>(data, data + size)) std::abort();
  if (!Settings::SaveSettings()) std::abort();
  return 0;
}
