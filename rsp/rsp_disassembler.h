// The RSP disassembler: one microcode word as one line of assembler text.
// The emulator quotes it in its "Unhandled RSP Opcode" report; tarvik lists
// whole files with it. It depends on nothing else of the emulator, so
// tarvik is built from this source alone.
#pragma once

#include <cstdint>
#include <string>

namespace RspDisassembler {

// address is used only for branch and jump targets.
std::string Disassemble(uint32_t address, uint32_t word);

}  // namespace RspDisassembler
