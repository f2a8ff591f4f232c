/*
 * Produces the text of the debugger's views from guarded memory reads, so unreadable addresses
 * turn into asterisks instead of faults. Each listing line carries a breakpoint star, a symbol
 * name or hex address, and the disassembly of the word DisplayWord gives, with a breakpoint's kept
 * instruction in place of its marker. Build lays out the lines from a top address; the CPU listing
 * steps on linearly, while the RSP listing wraps within IMEM.
 */
#include "debugger/listing.h"

#include <cstdio>

#include "core/breakpoints.h"
#include "core/memory.h"
#include "core/symbols.h"
#include "cpu/disassembler.h"
#include "debugger/state.h"
#include "rsp/rsp_disassembler.h"

namespace Debugger {

namespace {

constexpr uint32_t kImemBase = Memory::kImemBase;

std::string Label(uint32_t address) {
  if (const Symbols::Symbol* symbol = Symbols::FindSymbol(address)) return symbol->name;
  char text[12];
  std::snprintf(text, sizeof text, "%08X", address);
  return text;
}

template <typename Disassemble>
std::string Line(uint32_t address, Disassemble disassemble) {
  std::string line = Breakpoints::IsBreakpoint(address) ? "*" : "";
  line += Label(address);
  line += ":\t";
  uint32_t word;
  line += DisplayWord(address, &word) ? disassemble(address, word) : "***";
  return line;
}

template <typename LineAt, typename Advance>
Listing Build(uint32_t top, uint32_t pc, LineAt lineAt, Advance advance) {
  Listing listing{top, {}, {}, -1};
  for (int i = 0; i < kListingLines; ++i) {
    const uint32_t a = advance(top, i);
    listing.addresses.push_back(a);
    listing.lines.push_back(lineAt(a));
    // pcLine stays -1 when pc is not among the lines.
    if (a == pc) listing.pcLine = i;
  }
  return listing;
}

}  // namespace

bool DisplayWord(uint32_t address, uint32_t* word) {
  bool bad = false;
  *word = Memory::GuardedReadWord(address, &bad);
  if (bad) return false;
  // Only a marker with a breakpoint recorded at this address is replaced; without one, the word
  // shows as read.
  if (*word == Breakpoints::kMarker) {
    if (const auto b = Breakpoints::Find(address)) *word = b->savedWord;
  }
  return true;
}

std::string ListingLine(uint32_t address) { return Line(address, R4300Disassembler::Disassemble); }

std::string RspListingLine(uint32_t address) {
  return Line(address, RspDisassembler::Disassemble);
}

uint32_t ImemAddress(uint32_t address, int lines) {
  // Masking with 0xFFC keeps the offset word-aligned inside 4 KB: one line on from offset 0xFFC
  // wraps to offset 0, and fourteen lines back from 0x10 give 0xFD8.
  return kImemBase + ((address - kImemBase + 4 * static_cast<uint32_t>(lines)) & 0xFFC);
}

Listing CpuListing(uint32_t top, uint32_t pc) {
  // With pc at 0x80000400, the top becomes 0x800003C8.
  if (top == 0) top = pc - kPcLineOffset;
  return Build(top, pc, ListingLine, [](uint32_t t, int i) { return t + 4 * i; });
}

Listing RspListing(uint32_t top, uint32_t pc) {
  // Fourteen lines back from pc, wrapping within IMEM; any other top is pulled back into IMEM and
  // aligned.
  top = top == 0 ? ImemAddress(pc, -static_cast<int>(kPcLineOffset / 4)) : ImemAddress(top, 0);
  return Build(top, pc, RspListingLine, ImemAddress);
}

std::string MemoryLine(uint32_t address) {
  std::string hex;
  std::string text;
  for (uint32_t i = 0; i < 16; ++i) {
    bool bad = false;
    const uint32_t byte = Memory::GuardedReadByte(address + i, &bad);
    if (bad) {
      hex += "** ";
      text += '*';
    } else {
      char cell[4];
      std::snprintf(cell, sizeof cell, "%02X ", byte);
      hex += cell;
      text += byte < 0x20 || byte > 0x7F ? ' ' : static_cast<char>(byte);
    }
    // The extra blank splits the sixteen bytes into two groups of eight.
    if (i == 7) hex += ' ';
  }
  return Label(address) + ":  " + hex + " " + text;
}

}  // namespace Debugger
