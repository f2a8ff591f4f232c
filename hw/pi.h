// The peripheral interface: cartridge-to-RDRAM DMA, carried out in slices
// between CPU instructions, and its registers.
#pragma once

#include "hw/registers.h"

namespace PI {

extern const Hw::RegisterBlock block;

// One slice of the pending cartridge DMA; the CPU loop calls it once per
// pass while a transfer is pending.
void DmaStep();

inline constexpr uint32_t kSliceSize = 0xA400;

}  // namespace PI
