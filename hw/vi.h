// The video interface: where the frame buffer is and how it is laid out,
// and the current line as the program sees it.
#pragma once

#include "hw/registers.h"

namespace VI {

extern const Hw::RegisterBlock block;

// Instruction count at the latest VI_CURRENT_REG read.
extern uint64_t lastLineReadCount;

}  // namespace VI
