// tarvik: lists a file of RSP microcode as assembler text, one line per
// big-endian 32-bit word.
//
//   tarvik <file> [<offset>]
//
// The offset is where in the file the listing starts; listing addresses
// count from 0 at that point, so branch targets are relative to it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/tarvik_listing.h"

namespace {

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

  // A negative offset leaves the listing at the start of the file.
  const long long offset = argc == 3 ? Tarvik::ParseOffset(argv[2]) : 0;
  errno = 0;
  const Tarvik::Listing listing = Tarvik::List(file, offset, stdout);
  const int why = errno;
  std::fclose(file);
  switch (listing) {
    case Tarvik::Listing::Complete:
      return 0;
    case Tarvik::Listing::ReadFailed:
      std::fprintf(stderr, "Can't read %s!\n", path);
      return 1;
    case Tarvik::Listing::WriteFailed:
      std::fprintf(stderr, "Can't write the listing: %s\n",
                   why != 0 ? std::strerror(why) : "output error");
      return 1;
  }
  return 1;
}
