// The console's memory map: the one table of what lives where.
#pragma once

#include <span>

#include "core/memory.h"

namespace Machine {

// Every piece of the console's memory besides the cartridge, in the order
// its register ranges are searched; committed anew at each reset.
extern const Memory::MapEntry kMemoryMap[];
// The same table with its length (save states walk it).
std::span<const Memory::MapEntry> MemoryMap();

// Hands the table to the memory module (start-up).
void InstallMemoryMap();

}  // namespace Machine
