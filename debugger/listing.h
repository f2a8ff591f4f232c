// The text of the debugger's views: the CPU and RSP listings (and the code
// dumps, which write the same lines) and the memory window's lines. Each
// reads the machine, so call them while it holds still (inside
// Machine::RunWhileParked). Unreadable addresses never fault: they show as
// "***" in a listing and "**"/"*" in the memory window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Debugger {

// The word at address as the views show it: where a breakpoint's marker
// stands, the instruction it keeps. False when nothing answers there.
bool DisplayWord(uint32_t address, uint32_t* word);

// "%08X:\t%s" (address, disassembly), the address replaced by the name of a
// symbol there, a leading "*" at a breakpoint, and "***" in place of the
// disassembly when the word cannot be read.
std::string ListingLine(uint32_t address);
// The same with the RSP disassembler, for IMEM.
std::string RspListingLine(uint32_t address);

struct Listing {
  uint32_t top;                     // first address, as the refresh settled it
  std::vector<uint32_t> addresses;  // one per line
  std::vector<std::string> lines;
  int pcLine;                       // the line of pc, or -1
};

// 29 lines from top, or, when top is 0, from pc - 0x38 (pc on line 15).
Listing CpuListing(uint32_t top, uint32_t pc);
// The same over IMEM, whose addresses wrap within its 4 KB.
Listing RspListing(uint32_t top, uint32_t pc);
// The IMEM address `lines` lines on from address.
uint32_t ImemAddress(uint32_t address, int lines);

// "%08X:  " (the address or a symbol's name there), 16 bytes as "%02X "
// with one more blank after the eighth, one blank, then the bytes as
// characters (below 0x20 or above 0x7F as a blank).
std::string MemoryLine(uint32_t address);

}  // namespace Debugger
