// The "Dump code" and "Raw Dump" files: a range of instruction words as
// listing lines or as raw bytes.
#pragma once

#include <cstdint>
#include <string>

namespace Debugger {

// Every word from start to end (both rounded down to a word; start above
// end writes an empty file) as the listing shows it: in text mode its line
// and a line feed, in binary mode its four bytes, most significant first.
// Breakpoints show their kept instructions. When the file cannot be made
// or written it says so and returns false.
bool DumpCode(uint32_t start, uint32_t end, const std::string& path, bool binary);

}  // namespace Debugger
