// The serial interface and the PIF: the 64-byte command block the game
// writes, and the controller and cartridge EEPROM answers built for it on
// every read.
#pragma once

#include <array>
#include <cstdint>

#include "core/memory.h"
#include "core/serialize.h"

namespace SI {

inline constexpr uint32_t kInterruptPending = 0x1000;

struct State {
  uint32_t SI_DRAM_ADDR_REG;
  uint32_t SI_PIF_ADDR_RD64B_REG;
  uint32_t SI_PIF_ADDR_WR64B_REG;
  uint32_t SI_STATUS_REG;
  // The block last written by the game, words as the game sees them (first
  // byte most significant). It survives resets.
  std::array<uint32_t, 16> commandBlock;

  // The registers to 0; the command block stays.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);

// The 64 answer bytes for the current command block and controller state.
std::array<uint8_t, 64> BuildAnswers();

}  // namespace SI
