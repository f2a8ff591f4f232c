// The R4300i disassembler: one instruction word as one line of assembler
// text, as the debugger lists it and the "Unhandled Opcode" report quotes it.
// Its decoding tables mirror the interpreter's but are its own.
#pragma once

#include <cstdint>
#include <string>

namespace R4300Disassembler {

// Jump and branch targets show the name of a symbol at that address when
// the symbol table has one.
std::string Disassemble(uint32_t address, uint32_t word);

// The register names the listing uses ("R0", "AT", ... "RA"; "Index", ...),
// for the debugger's register views. Indices are taken modulo 32.
const char* GprName(int i);
const char* Cop0Name(int i);

}  // namespace R4300Disassembler
