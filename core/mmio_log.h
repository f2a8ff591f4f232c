// The register-access log "mmio.log": one line per register access and per
// interrupt event while "Log MMIO Register Accesses" is on. The file is
// opened, appended to and closed for every line, so it survives crashes and
// grows from one run to the next.
#pragma once

#include <cstdint>
#include <string>

namespace Mmio {

enum Direction : int { Read = 1, Write = 2 };

// "%08X: %s %s (%08X)\n" with the CPU's PC, "Read from"/"Write to", the
// text and the value. A line raised on another thread (the RSP's) is
// posted to the emulation thread, which owns the PC and the file.
void LogMmioAccess(int direction, const char* text, uint32_t value);
// "\n *** %s loaded ***\n" with the path of the image just loaded.
void LogMmioBanner(const std::string& romPath);

// A line that could not be written (an unwritable directory, a full disk,
// a link in the file's place: the log is never written through a link) is
// lost; the first loss after the log last worked is said once, in a
// message. Whether any line was lost since ClearLostLines().
bool LostLines();
void ClearLostLines();

}  // namespace Mmio
