// The MIPS interface's registers: the init mode, the version, and the
// interrupt lines' register and mask (whose state and lines are core's,
// core/interrupts.h).
#pragma once

#include "core/memory.h"

namespace MI {

void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);

}  // namespace MI
