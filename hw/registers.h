// How the interface register blocks answer CPU reads and writes: each block
// has a table of registers (log name, read behaviour, variable, write
// effect) and a pair of handlers for the range table.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "hw/register_store.h"

namespace Hw {

enum class ReadKind : uint8_t {
  LogOnly,  // the CPU reads back its own last write
  Live,     // the variable is copied to the backing word first
};

// A register; an entry without a name is a hole in a "by offset" block.
struct Register {
  const char* name;
  ReadKind read;
  uint32_t (*value)();                 // the register variable
  void (*write)(uint32_t value);       // write effect after the log line; null = log only
  void (*beforeRead)() = nullptr;      // computed registers work out their value
};

// A register block: its registers in offset order, one per 32-bit word.
struct RegisterBlock {
  uint32_t first;         // physical address of the block
  const Register* table;
  uint32_t count;
  bool byOffset;          // only exact word offsets act (else offset >> 2)
};

// Register-table read and write for a block.
void ReadRegister(const RegisterBlock& block, const Memory::RegisterAccess& access);
void WriteRegister(const RegisterBlock& block, const Memory::RegisterAccess& access);

// The value of a register variable, as a table entry's `value`:
// Variable<&RegisterStore::MI_INTR_REG>.
template <auto field>
uint32_t Variable() {
  return regs.*field;
}

// The backing word of a register (its physical address) gets a value.
inline void Mirror(uint32_t physical, uint32_t value) { Memory::PokeWord(physical, value); }

}  // namespace Hw
