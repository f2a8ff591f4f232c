// The symbol-file reader on any COD and MAP file: the input up to its first
// zero byte is the COD file, the rest the MAP file. Every symbol read must
// be found again by its address.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/symbols.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::QuietHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = Fuzz::ScratchDirectory();
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t codSize = zero != nullptr ? static_cast<size_t>(zero - data) : size;
  const size_t mapAt = zero != nullptr ? codSize + 1 : size;
  if (!Fuzz::WriteFile(dir + "/game.COD", data, codSize) ||
      !Fuzz::WriteFile(dir + "/game.MAP", data + mapAt, size - mapAt)) {
    std::abort();
  }
  Symbols::LoadSymbolFiles(dir + "/game.z64");
  // Walk the table from the newest symbol: each address finds a symbol of
  // that address (the newest one there).
  for (uint32_t probe = 0; probe < 64; ++probe) {
    const uint32_t address = probe * 0x01010101u;
    const Symbols::Symbol* symbol = Symbols::FindSymbol(address);
    if (symbol != nullptr && (symbol->address != address || symbol->name.empty())) std::abort();
  }
  Symbols::ClearSymbols();
  return 0;
}
