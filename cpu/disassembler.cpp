// Placeholder until the disassembler lands.
#include "cpu/disassembler.h"

namespace R4300Disassembler {

std::string Disassemble(uint32_t, uint32_t) { return "???"; }

}  // namespace R4300Disassembler
