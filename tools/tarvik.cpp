// tarvik: lists a file of RSP microcode as assembler text, one line per
// big-endian 32-bit word.
//
//   tarvik <file> [<offset>]
//
// The offset is where in the file the listing starts; listing addresses
// count from 0 at that point, so branch targets are relative to it.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "rsp/rsp_disassembler.h"

namespace {

// Read like C's atoi: leading blanks, an optional sign, digits up to the
// first non-digit, no digits at all giving 0. Unlike atoi, a number too big
// for the type saturates instead of being undefined.
long long ParseOffset(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    const int digit = *text - '0';
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      while (std::isdigit(static_cast<unsigned char>(*text))) ++text;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// The exit status of a failure is the number of characters its message
// printed. A status holds only 0..255, and a long path must never wrap
// round to 0 and pass for success, so larger counts give 255.
int FailureStatus(int printed) {
  if (printed <= 0) return 1;
  return printed > 255 ? 255 : printed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return FailureStatus(std::printf("Usage: TARVIK <file> [<offset>]\n"));

  const char* path = argv[1];
  // A directory opens for reading here but yields no bytes; it is a file
  // that cannot be opened all the same.
  std::error_code error;
  std::FILE* file = std::filesystem::is_directory(path, error) ? nullptr : std::fopen(path, "rb");
  if (file == nullptr) return FailureStatus(std::printf("Can't open %s!\n", path));

  // A negative offset leaves the listing at the start of the file. Where the
  // position cannot be set (a pipe, an offset beyond any file size) the bytes
  // are skipped by reading, so an offset past the end always lists nothing.
  const long long offset = argc == 3 ? ParseOffset(argv[2]) : 0;
  if (offset > 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    std::clearerr(file);
    unsigned char skipped[4096];
    for (long long left = offset; left > 0;) {
      const size_t chunk = left < static_cast<long long>(sizeof skipped)
                               ? static_cast<size_t>(left)
                               : sizeof skipped;
      const size_t got = std::fread(skipped, 1, chunk, file);
      if (got == 0) break;
      left -= static_cast<long long>(got);
    }
  }

  uint32_t address = 0;
  unsigned char b[4];
  while (std::fread(b, 1, 4, file) == 4) {
    const uint32_t word = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
                          (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    std::printf("%08X  (%02X %02X %02X %02X): %s\n", address, b[0], b[1], b[2], b[3],
                RspDisassembler::Disassemble(address, word).c_str());
    address += 4;
  }
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    std::fprintf(stderr, "Can't read %s!\n", path);
    return 1;
  }
  return 0;
}
