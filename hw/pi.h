// The peripheral interface: cartridge-to-RDRAM DMA, carried out in slices
// between CPU instructions, and its registers.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/serialize.h"

namespace PI {

// A cartridge DMA the loop carries out in slices between instructions.
struct PendingDma {
  uint32_t active;
  uint32_t source;       // cartridge address, advanced by each slice
  uint32_t destination;  // RDRAM address, advanced by each slice
  uint32_t remaining;
  uint32_t slice;
};

struct State {
  uint32_t PI_DRAM_ADDR_REG;
  uint32_t PI_CART_ADDR_REG;
  uint32_t PI_RD_LEN_REG;
  uint32_t PI_WR_LEN_REG;
  uint32_t PI_STATUS_REG;
  uint32_t PI_BSD_DOM1_LAT_REG;
  uint32_t PI_BSD_DOM1_PWD_REG;
  uint32_t PI_BSD_DOM1_PGS_REG;
  uint32_t PI_BSD_DOM1_RLS_REG;
  uint32_t PI_BSD_DOM2_LAT_REG;
  uint32_t PI_BSD_DOM2_PWD_REG;
  uint32_t PI_BSD_DOM2_PGS_REG;
  uint32_t PI_BSD_DOM2_RLS_REG;
  PendingDma dma;

  // Registers 0, no transfer.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);

// One slice of the pending cartridge DMA; the CPU loop runs it once per
// pass while a transfer is pending.
void DmaStep();

inline constexpr uint32_t kSliceSize = 0xA400;

}  // namespace PI
