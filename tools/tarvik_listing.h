// The listing tarvik prints: one line per whole big-endian word of a file,
// from a byte offset on, with listing addresses counted from that offset.
// Apart from main() so that the fuzz target drives the same code.
#pragma once

#include <cstdio>

namespace Tarvik {

// Read like C's atoi: leading blanks, an optional sign, digits up to the
// first non-digit, no digits at all giving 0. Unlike atoi, a number too big
// for the type saturates instead of being undefined.
long long ParseOffset(const char* text);

enum class Listing { Complete, ReadFailed, WriteFailed };

// Lists `in` from `offset` (a negative one is the start) to `out`. Where
// the position cannot be set (a pipe, an offset beyond any file size) the
// bytes are skipped by reading, so an offset past the end lists nothing.
// Stops at the first read or write failure.
Listing List(std::FILE* in, long long offset, std::FILE* out);

}  // namespace Tarvik
