/*
 * Parses the offset argument and writes the listing. ParseOffset reads like atoi but saturates at
 * LLONG_MAX. List skips to the offset, then decodes each whole 4-byte big-endian word, with
 * addresses counted from 0 at that point. It reports whether the input or the output failed.
 */
#include "tools/tarvik_listing.h"

#include <sys/types.h>

#include <cctype>
#include <climits>
#include <cstdint>

#include "rsp/rsp_disassembler.h"

namespace Tarvik {

long long ParseOffset(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    const int digit = *text - '0';
    // value * 10 + digit would pass LLONG_MAX exactly when value exceeds (LLONG_MAX - digit) / 10.
    // The result then saturates and the remaining digits are consumed.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      while (std::isdigit(static_cast<unsigned char>(*text))) ++text;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

Listing List(std::FILE* in, long long offset, std::FILE* out) {
  // Where seeking fails, as on a pipe, the offset bytes are read and discarded; a file that ends
  // first just ends the skip.
  if (offset > 0 && fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) {
    std::clearerr(in);
    unsigned char skipped[4096];
    for (long long left = offset; left > 0;) {
      const size_t chunk = left < static_cast<long long>(sizeof skipped)
                               ? static_cast<size_t>(left)
                               : sizeof skipped;
      const size_t got = std::fread(skipped, 1, chunk, in);
      if (got == 0) break;
      left -= static_cast<long long>(got);
    }
  }
  uint32_t address = 0;
  unsigned char b[4];
  // 1 to 3 trailing bytes never make a line.
  while (std::fread(b, 1, 4, in) == 4) {
    const uint32_t word = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
                          (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    std::fprintf(out, "%08X  (%02X %02X %02X %02X): %s\n", address, b[0], b[1], b[2], b[3],
                 RspDisassembler::Disassemble(address, word).c_str());
    // A listing nobody can read (a full disk, a closed pipe) is not worth
    // the rest of a large file.
    if (std::ferror(out)) return Listing::WriteFailed;
    address += 4;
  }
  if (std::ferror(in)) return Listing::ReadFailed;
  // Output held in the buffer can fail only at the flush, so a short listing sent to a full device
  // is caught here.
  return std::fflush(out) == 0 && !std::ferror(out) ? Listing::Complete : Listing::WriteFailed;
}

}  // namespace Tarvik
