// Placeholder until the symbol file readers land.
#include "debugger/symbols.h"

namespace Symbols {

void LoadSymbolFiles(const std::string&) {}
const Symbol* FindSymbol(uint32_t) { return nullptr; }
void ClearSymbols() {}
Symbol* AddSymbol() { return nullptr; }

}  // namespace Symbols
