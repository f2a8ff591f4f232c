// The interface register blocks in the memory map's range table, with the
// read and write handler of every register.
#pragma once

namespace Hw {

// Adds every register block to the range table in the console's order,
// zero-filling their backing memory (machine reset).
void AddRegisterRanges();

}  // namespace Hw
