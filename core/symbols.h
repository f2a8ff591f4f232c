// The symbol table: address/name pairs read from the COD and MAP files that
// sit beside a ROM image. The disassembler shows a symbol's name in place of
// a jump or branch target; the debugger shows it in its listing.
#pragma once

#include <cstdint>
#include <string>

namespace Symbols {

struct Symbol {
  Symbol* next;
  Symbol* previous;
  uint32_t address;  // virtual, as the CPU uses it
  std::string name;
};

// Rebuilds the table from ROMNAME.COD and ROMNAME.MAP beside the image (the
// image's own extension replaced; upper-case extensions tried before lower
// case). Each file read is announced in a "Notice"; missing ones are skipped.
void LoadSymbolFiles(const std::string& romPath);
// Exact match; of several symbols at one address the newest wins.
const Symbol* FindSymbol(uint32_t address);
void ClearSymbols();
// A new empty symbol at the end of the table.
Symbol* AddSymbol();

}  // namespace Symbols
