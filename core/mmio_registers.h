// How the interface register blocks answer CPU reads and writes: each block
// has a table of registers (log name, read behaviour, variable, write
// effect), and its pair of handlers in the memory map runs the table.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory.h"

namespace Mmio {

using Memory::RegisterAccess;

enum class ReadKind : uint8_t {
  LogOnly,  // the CPU reads back its own last write
  Live,     // the variable is copied to the backing word first
};

// A register; an entry without a name is a hole in a "by offset" block.
struct Register {
  const char* name;
  ReadKind read;
  uint32_t (*value)();                          // the register variable
  void (*write)(const RegisterAccess& access);  // effect after the log line; null = log only
  void (*beforeRead)() = nullptr;               // computed registers work out their value
};

// A register block: its registers in offset order, one per 32-bit word.
struct RegisterBlock {
  const Register* table;
  uint32_t count;
  bool byOffset;  // only exact word offsets act (else offset >> 2)
};

template <uint32_t count>
constexpr RegisterBlock Block(const Register (&table)[count], bool byOffset) {
  return {table, count, byOffset};
}

// Register-table read and write for a block.
void ReadRegister(const RegisterBlock& block, const RegisterAccess& access);
void WriteRegister(const RegisterBlock& block, const RegisterAccess& access);

// The value of a register variable, as a table entry's `value`:
// Variable<&PI::state, &PI::State::PI_STATUS_REG>.
template <auto* object, auto field>
uint32_t Variable() {
  return object->*field;
}

// The backing word of a register at byteOffset in the block that the
// access reached gets a value.
inline void Mirror(const RegisterAccess& access, uint32_t byteOffset, uint32_t value) {
  std::memcpy(access.block + byteOffset, &value, 4);
}

}  // namespace Mmio
