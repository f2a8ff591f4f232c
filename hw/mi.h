// The MIPS interface: the interrupt lines' register, their mask, the mode
// and the chip version.
#pragma once

#include "hw/registers.h"

namespace MI {

extern const Hw::RegisterBlock block;

}  // namespace MI
