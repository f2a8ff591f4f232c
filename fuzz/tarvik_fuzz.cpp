// tarvik's listing on any file and offset: the input's first line is the
// offset as typed, the rest the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/tarvik_listing.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* nowhere = std::fopen("/dev/null", "w");
  const uint8_t* newline =
      static_cast<const uint8_t*>(std::memchr(data, '\n', size < 64 ? size : 64));
  const size_t textSize = newline != nullptr ? static_cast<size_t>(newline - data) : 0;
  const std::string text(reinterpret_cast<const char*>(data), textSize);
  const size_t fileAt = newline != nullptr ? textSize + 1 : 0;
  const long long offset = Tarvik::ParseOffset(text.c_str());
  // An empty file cannot be opened in memory: a byte more, never listed
  // in part, stands for it.
  std::string file(reinterpret_cast<const char*>(data + fileAt), size - fileAt);
  const size_t length = file.size();
  file.push_back('\0');
  std::FILE* in = fmemopen(file.data(), length > 0 ? length : 1, "rb");
  if (in == nullptr) std::abort();
  if (length == 0) std::fgetc(in);
  if (Tarvik::List(in, offset, nowhere) == Tarvik::Listing::WriteFailed) std::abort();
  std::fclose(in);
  return 0;
}
