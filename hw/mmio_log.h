// The register-access log "mmio.log": one line per register access and per
// interrupt event while "Log MMIO Register Accesses" is on. The file is
// opened, appended to and closed for every line, so it survives crashes and
// grows from one run to the next.
#pragma once

#include <cstdint>

namespace Mmio {

enum Direction : int { Read = 1, Write = 2 };

// "%08X: %s %s (%08X)\n" with the CPU's PC, "Read from"/"Write to", the
// text and the value.
void LogMmioAccess(int direction, const char* text, uint32_t value);
// "\n *** %s loaded ***\n" with the current ROM's path.
void LogMmioBanner();

}  // namespace Mmio
