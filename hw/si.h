// The serial interface and the PIF: the 64-byte command block the game
// writes, and the controller answers built for it on every read.
#pragma once

#include <array>
#include <cstdint>

#include "hw/registers.h"

namespace SI {

extern const Hw::RegisterBlock block;

inline constexpr uint32_t kInterruptPending = 0x1000;

// The block last written by the game, words as the game sees them (first
// byte most significant). It survives resets.
extern std::array<uint32_t, 16> commandBlock;

// The 64 answer bytes for the current command block and controller state.
std::array<uint8_t, 64> BuildAnswers();

}  // namespace SI
