// Stand-in for the RSP disassembler until its real source lands: the word
// as data, so reports that quote it still read sensibly.
#include <cstdio>

#include "rsp/rsp_disassembler.h"

namespace RspDisassembler {

std::string Disassemble(uint32_t, uint32_t word) {
  char text[24];
  std::snprintf(text, sizeof text, ".word 0x%08X", word);
  return text;
}

}  // namespace RspDisassembler
