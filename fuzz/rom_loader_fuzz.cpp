// The cartridge image loader on any file: the header as --rom-info reads
// it, and the whole load as the File menu does it, from a file and, for
// smaller inputs, from a pipe. Both must agree on what an image is, and an
// image they take must land in the ROM space byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/memory.h"
#include "fuzz/fuzz_support.h"
#include "machine/lifecycle.h"
#include "machine/rom_image.h"
#include "shell/rom_loading.h"

namespace {

// The image's byte k as the console sees it, undoing the Doctor V64 order.
uint8_t ImageByte(const uint8_t* data, size_t size, size_t k) {
  const bool pairSwapped = size >= 4 && data[0] == 0x37 && data[1] == 0x80;
  const size_t at = pairSwapped ? k ^ 1 : k;
  return at < size ? data[at] : 0;
}

void CheckLoaded(const uint8_t* data, size_t size) {
  // A sample of the image, and its first and last bytes.
  for (size_t k = 0; k < size; k += k < 256 || k + 256 > size ? 1 : 97) {
    if (Memory::PeekByte(Memory::kRomBase + static_cast<uint32_t>(k)) != ImageByte(data, size, k)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::QuietHost();
  std::string message;
  if (!Machine::InitMachine(&message)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::MemoryFile file(data, size);
  Rom::LoadedImage image;
  std::string message;
  const bool inspected = Rom::InspectImage(file.Path(), &image, &message);
  if (inspected) Rom::RomInfoFields(image);
  // Held once loaded: the image is checked, never run.
  const bool loaded = Shell::LoadRomImage(file.Path().c_str(), Shell::AfterLoading::Hold);
  if (loaded != inspected) std::abort();
  if (loaded) CheckLoaded(data, size);
  Machine::StopEmulationThread();

  // What fits a pipe's buffer goes through one as well, written whole
  // before the read begins.
  if (size < 60000) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    for (size_t at = 0; at < size;) {
      const ssize_t n = write(fds[1], data + at, size - at);
      if (n <= 0) std::abort();
      at += static_cast<size_t>(n);
    }
    close(fds[1]);
    const bool piped = Shell::LoadRomImage(("/proc/self/fd/" + std::to_string(fds[0])).c_str(),
                                           Shell::AfterLoading::Hold);
    close(fds[0]);
    if (piped != inspected) std::abort();
    if (piped) CheckLoaded(data, size);
    Machine::StopEmulationThread();
  }
  return 0;
}
