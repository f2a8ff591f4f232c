// Built into the emulator and, from this file alone, into tarvik: it may use
// nothing but the standard library.
#include "rsp/rsp_disassembler.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace RspDisassembler {

namespace {

// --- names ---------------------------------------------------------------------

constexpr const char* kScalarNames[32] = {
    "R0", "AT", "V0", "V1", "A0", "A1", "A2", "A3", "T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7",
    "S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "T8", "T9", "K0", "K1", "GP", "SP", "S8", "RA"};

// The RSP's coprocessor 0 registers are the SP and DP interface registers.
constexpr const char* kCop0Names[32] = {
    "sp_mem_addr", "sp_dram_addr", "sp_rd_len",   "sp_wr_len",    "sp_status", "sp_dma_full",
    "sp_dma_busy", "sp_semaphore", "dpc_start",   "dpc_end",      "dpc_current", "dpc_status",
    "dpc_clock",   "dpc_bufbusy",  "dpc_pipebusy", "dpc_tmem",    "rsp16",     "rsp17",
    "rsp18",       "rsp19",        "rsp20",       "rsp21",        "rsp22",     "rsp23",
    "rsp24",       "rsp25",        "rsp26",       "rsp27",        "rsp28",     "rsp29",
    "rsp30",       "rsp31"};

constexpr const char* kVectorNames[32] = {
    "$v0",  "$v1",  "$v2",  "$v3",  "$v4",  "$v5",  "$v6",  "$v7",  "$v8",  "$v9",  "$v10",
    "$v11", "$v12", "$v13", "$v14", "$v15", "$v16", "$v17", "$v18", "$v19", "$v20", "$v21",
    "$v22", "$v23", "$v24", "$v25", "$v26", "$v27", "$v28", "$v29", "$v30", "$v31"};

// Vector loads and stores by kind: the letter of the mnemonic and how far
// the 7-bit offset is scaled (by the size of one access).
constexpr char kKindLetters[] = "BSLDQRPUHFWT";
// Indexed by the same kind as kKindLetters. Kind 4 (Q) scales by 16, so an offset field of 0x7E,
// which is -2 after sign extension, is shown as -32.
constexpr int kKindShifts[12] = {0, 1, 2, 3, 4, 4, 3, 3, 4, 4, 4, 4};
// Kind() yields 0 to 31, so kinds 12 to 31 take the unscaled "?" form in VectorLoadStore.
constexpr uint32_t kKindCount = 12;

// Vector computational mnemonics by function; null slots are undefined.
// Functions 48..54 take the single-element layout and have their own table.
constexpr const char* kVectorMnemonics[64] = {
    "VMULF", "VMULU", "VRNDP", "VMULQ", "VMUDL", "VMUDM", "VMUDN", "VMUDH",   // 0
    "VMACF", "VMACU", "VRNDN", "VMACQ", "VMADL", "VMADM", "VMADN", "VMADH",   // 8
    "VADD",  "VSUB",  "VSUT",  "VABS",  "VADDC", "VSUBC", "VADDB", "VSUBB",   // 16
    "VACCB", "VSUCB", "VSAD",  "VSAC",  "VSUM",  "VSAW",  nullptr, nullptr,   // 24
    "VLT",   "VEQ",   "VNE",   "VGE",   "VCL",   "VCH",   "VCR",   "VMRG",    // 32
    "VAND",  "VNAND", "VOR",   "VNOR",  "VXOR",  "VNXOR", nullptr, nullptr,   // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "VNOOP",   // 48
    "VEXTT", "VEXTQ", "VEXTN", nullptr, "VINST", "VINSQ", "VINSN", nullptr};  // 56

// The element selector e of a vector computational instruction, as the text
// after the third operand; e = 1 has its own layout.
constexpr const char* kElementSuffixes[16] = {"",     "",     "[0q]", "[1q]", "[0h]", "[1h]",
                                              "[2h]", "[3h]", "[0]",  "[1]",  "[2]",  "[3]",
                                              "[4]",  "[5]",  "[6]",  "[7]"};

// --- fields --------------------------------------------------------------------

struct Instruction {
  // Used only by BranchTarget and JumpTarget.
  uint32_t address;
  uint32_t word;

  uint32_t Op() const { return word >> 26; }
  uint32_t Rs() const { return (word >> 21) & 31; }
  uint32_t Rt() const { return (word >> 16) & 31; }
  uint32_t Rd() const { return (word >> 11) & 31; }
  uint32_t Sa() const { return (word >> 6) & 31; }
  uint32_t Funct() const { return word & 63; }
  uint32_t Imm() const { return word & 0xFFFF; }
  // Bits 21 to 24: the low four bits of rs. In a Cop2 word whose rs is 16 to 31, bit 25 picks
  // vector dispatch and these four bits select the element.
  uint32_t E() const { return (word >> 21) & 15; }
  uint32_t Vt() const { return (word >> 16) & 31; }
  // Vs occupies rd's bits, and Vd occupies sa's bits.
  uint32_t Vs() const { return (word >> 11) & 31; }
  uint32_t Vd() const { return (word >> 6) & 31; }
  // Bits 7 to 10, the element or byte index of the moves and of vector loads and stores; bit 6 is
  // not part of it.
  int El() const { return static_cast<int>((word >> 7) & 15); }
  uint32_t Kind() const { return (word >> 11) & 31; }
  // The 7-bit offset of vector loads and stores, sign-extended.
  int Offset() const { return static_cast<int>(word & 0x3F) - static_cast<int>(word & 0x40); }
  const char* RsName() const { return kScalarNames[Rs()]; }
  const char* RtName() const { return kScalarNames[Rt()]; }
  const char* RdName() const { return kScalarNames[Rd()]; }

  uint32_t BranchTarget() const {
    // The immediate is sign-extended, multiplied by 4 and added to the address of the next word.
    // With an immediate of 0xFFFF, the target is the branch's own address.
    return address + (static_cast<uint32_t>(static_cast<int16_t>(Imm())) << 2) + 4;
  }
  // The upper four bits come from the instruction's own address, not the next one. For example, at
  // 0x04001000 the word 0x08000400 targets 0x00001000.
  uint32_t JumpTarget() const { return ((word & 0x03FFFFFFu) << 2) + (address & 0xF0000000u); }
};

// Every text here is short; the buffer leaves room to spare.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
  char text[96];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return "???";
  return std::string(text);
}

// --- formatters ----------------------------------------------------------------

using Formatter = std::string (*)(const Instruction&, const char* mnemonic);

// The mnemonic handed to the formatter. Dispatch entries leave it empty and look up their own.
struct Entry {
  const char* mnemonic;
  Formatter format;
};

std::string Unknown(const Instruction&, const char*) { return "???"; }

std::string Jump(const Instruction& i, const char* m) {
  return Text("%s\t0x%08X", m, i.JumpTarget());
}
std::string BranchTwo(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, 0x%08X", m, i.RsName(), i.RtName(), i.BranchTarget());
}
std::string BranchOne(const Instruction& i, const char* m) {
  return Text("%s\t%s, 0x%08X", m, i.RsName(), i.BranchTarget());
}
std::string Immediate(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, 0x%04X", m, i.RtName(), i.RsName(), i.Imm());
}
std::string Lui(const Instruction& i, const char* m) {
  return Text("%s\t%s, 0x%04X", m, i.RtName(), i.Imm());
}
std::string LoadStore(const Instruction& i, const char* m) {
  return Text("%s\t%s, 0x%04X(%s)", m, i.RtName(), i.Imm(), i.RsName());
}
// m is "L" or "S". Kinds past the table have no letter and no known access
// size: they show "?" and the offset unscaled.
std::string VectorLoadStore(const Instruction& i, const char* m) {
  const uint32_t kind = i.Kind();
  // Kind 0 with m "L" prints LBV. For an offset field of 0x7F the offset is -1 and is scaled by 1.
  if (kind < kKindCount) {
    return Text("%s%cV\t%s[%d], %d(%s)", m, kKindLetters[kind], kVectorNames[i.Vt()], i.El(),
                i.Offset() * (1 << kKindShifts[kind]), i.RsName());
  }
  return Text("%s?V\t%s[%d], %d(%s)", m, kVectorNames[i.Vt()], i.El(), i.Offset(), i.RsName());
}
std::string Shift(const Instruction& i, const char* m) {
  // Only the all-zero word is shown as NOP. An SLL with any other field set prints in full.
  if (i.word == 0) return "NOP";
  return Text("%s\t%s, %s, 0x%02X", m, i.RdName(), i.RtName(), i.Sa());
}
std::string ShiftVariable(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, %s", m, i.RdName(), i.RtName(), i.RsName());
}
std::string JumpRegister(const Instruction& i, const char* m) {
  return Text("%s\t%s", m, i.RsName());
}
std::string Break(const Instruction& i, const char* m) {
  // The 20-bit code field, bits 6 to 25, shown as five hex digits.
  return Text("%s\t0x%05X", m, (i.word >> 6) & 0xFFFFF);
}
std::string ThreeRegisters(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, %s", m, i.RdName(), i.RsName(), i.RtName());
}
std::string Cop0Move(const Instruction& i, const char* m) {
  // Rd indexes all 32 names, so numbers 16 to 31 show as rsp16 to rsp31.
  return Text("%s\t%s, %s", m, i.RtName(), kCop0Names[i.Rd()]);
}
std::string Cop2Move(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s[%d]", m, i.RtName(), kVectorNames[i.Rd()], i.El());
}
// The flag registers are selected by the low two bits of rd alone.
std::string Cop2ControlMove(const Instruction& i, const char* m) {
  return Text("%s\t%s, flag[%u]", m, i.RtName(), i.Rd() & 3);
}
std::string SingleElement(const Instruction& i, const char* m) {
  // The vs field is printed as the destination element and the e field as the source element, each
  // cut to 3 bits.
  return Text("%s\t%s[%u], %s[%u]", m, kVectorNames[i.Vd()], i.Vs() & 7, kVectorNames[i.Vt()],
              i.E() & 7);
}
std::string VectorComputational(const Instruction& i, const char* m) {
  const uint32_t e = i.E();
  if (e == 1) return Text("%s ???", m);
  return Text("%s\t%s, %s, %s%s", m, kVectorNames[i.Vd()], kVectorNames[i.Vs()],
              kVectorNames[i.Vt()], kElementSuffixes[e]);
}

// --- tables --------------------------------------------------------------------

template <size_t N>
constexpr std::array<Entry, N> Unknowns() {
  // Fills every slot with an empty mnemonic and Unknown, so no lookup ever reaches a null
  // formatter. Being constexpr, the tables are built at compile time.
  std::array<Entry, N> table{};
  table.fill(Entry{"", Unknown});
  return table;
}

// Indexed by funct (bits 0 to 5).
constexpr auto kSpecial = [] {
  auto t = Unknowns<64>();
  t[0] = {"SLL", Shift};
  t[2] = {"SRL", Shift};
  t[3] = {"SRA", Shift};
  t[4] = {"SLLV", ShiftVariable};
  t[6] = {"SRLV", ShiftVariable};
  t[7] = {"SRAV", ShiftVariable};
  t[8] = {"JR", JumpRegister};
  t[13] = {"BREAK", Break};
  const char* const arithmetic[] = {"ADD", "ADDU", "SUB", "SUBU", "AND", "OR", "XOR", "NOR"};
  // Funct 32 to 39.
  for (int f = 0; f < 8; ++f) t[32 + f] = {arithmetic[f], ThreeRegisters};
  t[42] = {"SLT", ThreeRegisters};
  t[43] = {"SLTU", ThreeRegisters};
  return t;
}();

// Indexed by rt. Codes 16 and 17 are the linking forms.
constexpr auto kRegimm = [] {
  auto t = Unknowns<32>();
  t[0] = {"BLTZ", BranchOne};
  t[1] = {"BGEZ", BranchOne};
  t[16] = {"BLTZAL", BranchOne};
  t[17] = {"BGEZAL", BranchOne};
  return t;
}();

// Indexed by rs, and only moves are defined.
constexpr auto kCop0 = [] {
  auto t = Unknowns<32>();
  t[0] = {"MFC0", Cop0Move};
  t[4] = {"MTC0", Cop0Move};
  return t;
}();

constexpr auto kVector = [] {
  auto t = Unknowns<64>();
  for (int f = 0; f < 64; ++f) {
    // Undefined functions keep the Unknown entry.
    if (kVectorMnemonics[f] != nullptr) t[f] = {kVectorMnemonics[f], VectorComputational};
  }
  const char* const single[] = {"VRCP", "VRCPL", "VRCPH", "VMOV", "VRSQ", "VRSQL", "VRSQH"};
  // Functions 48 to 54 are null in kVectorMnemonics and take the single-element layout here.
  // Function 55, VNOOP, keeps the three-operand one.
  for (int f = 0; f < 7; ++f) t[48 + f] = {single[f], SingleElement};
  return t;
}();

// Ignores its mnemonic and indexes kVector by funct.
std::string VectorDispatch(const Instruction& i, const char*) {
  const Entry& e = kVector[i.Funct()];
  return e.format(i, e.mnemonic);
}

constexpr auto kCop2 = [] {
  auto t = Unknowns<32>();
  t[0] = {"MFC2", Cop2Move};
  t[2] = {"CFC2", Cop2ControlMove};
  t[4] = {"MTC2", Cop2Move};
  t[6] = {"CTC2", Cop2ControlMove};
  // Any rs with bit 4 set (a set bit 25 in the word) is a computational instruction, whatever its
  // low four bits, which form the element selector.
  for (int rs = 16; rs < 32; ++rs) t[rs] = {"", VectorDispatch};
  return t;
}();

// Each group dispatcher indexes its own table by the field that selects within the group and
// passes that entry's mnemonic on.
std::string SpecialDispatch(const Instruction& i, const char*) {
  const Entry& e = kSpecial[i.Funct()];
  return e.format(i, e.mnemonic);
}
std::string RegimmDispatch(const Instruction& i, const char*) {
  const Entry& e = kRegimm[i.Rt()];
  return e.format(i, e.mnemonic);
}
std::string Cop0Dispatch(const Instruction& i, const char*) {
  const Entry& e = kCop0[i.Rs()];
  return e.format(i, e.mnemonic);
}
std::string Cop2Dispatch(const Instruction& i, const char*) {
  const Entry& e = kCop2[i.Rs()];
  return e.format(i, e.mnemonic);
}

// Indexed by Op (bits 26 to 31). A Cop2 computational word passes through three tables: kPrimary,
// then kCop2, then kVector.
constexpr auto kPrimary = [] {
  auto t = Unknowns<64>();
  t[0] = {"", SpecialDispatch};
  t[1] = {"", RegimmDispatch};
  t[2] = {"J", Jump};
  t[3] = {"JAL", Jump};
  t[4] = {"BEQ", BranchTwo};
  t[5] = {"BNE", BranchTwo};
  t[6] = {"BLEZ", BranchOne};
  t[7] = {"BGTZ", BranchOne};
  const char* const immediate[] = {"ADDI", "ADDIU", "SLTI", "SLTIU", "ANDI", "ORI", "XORI"};
  // Opcodes 8 to 14.
  for (int op = 0; op < 7; ++op) t[8 + op] = {immediate[op], Immediate};
  t[15] = {"LUI", Lui};
  t[16] = {"", Cop0Dispatch};
  t[18] = {"", Cop2Dispatch};
  t[32] = {"LB", LoadStore};
  t[33] = {"LH", LoadStore};
  t[35] = {"LW", LoadStore};
  t[36] = {"LBU", LoadStore};
  t[37] = {"LHU", LoadStore};
  t[40] = {"SB", LoadStore};
  t[41] = {"SH", LoadStore};
  t[43] = {"SW", LoadStore};
  // "L" and "S" are prefixes that VectorLoadStore completes with the kind letter and V.
  t[50] = {"L", VectorLoadStore};  // LWC2
  t[58] = {"S", VectorLoadStore};  // SWC2
  return t;
}();

}  // namespace

std::string Disassemble(uint32_t address, uint32_t word) {
  // Word 0 goes to primary 0, then Special funct 0, then Shift, and prints "NOP".
  const Instruction i{address, word};
  const Entry& e = kPrimary[i.Op()];
  return e.format(i, e.mnemonic);
}

}  // namespace RspDisassembler
