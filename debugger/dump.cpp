/*
 * Writes the instruction words of an address range to a file, as listing lines in text mode or as
 * big-endian bytes in binary mode, and reads memory only while the machine is parked. Failures to
 * open, write or close the file are shown as messages on the main window.
 */
#include "debugger/dump.h"

#include <cstdio>

#include "core/host.h"
#include "core/run_control.h"
#include "debugger/listing.h"

namespace Debugger {

bool DumpCode(uint32_t start, uint32_t end, const std::string& path, bool binary) {
  // For example, 0x80000007 rounds down to 0x80000004.
  start &= ~3u;
  end &= ~3u;
  std::FILE* file = std::fopen(path.c_str(), binary ? "wb" : "w");
  if (file == nullptr) {
    UI().ShowMessage("Can't open file for writing!", "", MessageOwner::MainWindow);
    return false;
  }
  bool written = true;
  Machine::RunWhileParked([&] {
    // Counted in words, so a range that ends at the top of the address
    // space ends there instead of wrapping round.
    const uint64_t words = start > end ? 0 : (uint64_t{end} - start) / 4 + 1;
    // The loop stops at the first failed write; 0x80000000 to 0x8000000C makes four words.
    for (uint64_t i = 0; i < words && written; ++i) {
      const uint32_t a = start + static_cast<uint32_t>(4 * i);
      if (binary) {
        uint32_t word = 0;
        DisplayWord(a, &word);
        // 0x3C1A8000 is written as 3C 1A 80 00 whatever the host's byte order.
        const unsigned char bytes[4] = {static_cast<unsigned char>(word >> 24),
                                        static_cast<unsigned char>(word >> 16),
                                        static_cast<unsigned char>(word >> 8),
                                        static_cast<unsigned char>(word)};
        written = std::fwrite(bytes, 1, 4, file) == 4;
      } else {
        written = std::fprintf(file, "%s\n", ListingLine(a).c_str()) >= 0;
      }
    }
  });
  // The file is closed even after a failed write, and a failed close, which flushes buffered
  // output, also counts as not written.
  written = std::fclose(file) == 0 && written;
  if (!written) {
    UI().ShowMessage("Can't write the whole file " + path + "!", "", MessageOwner::MainWindow);
  }
  return written;
}

}  // namespace Debugger
