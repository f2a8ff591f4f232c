/*
 * Turns one R4300i instruction word into a line of assembler text by table dispatch. kPrimary is
 * indexed by the top six bits; each Entry either formats the word itself with its mnemonic or is a
 * dispatcher that indexes a second table (SPECIAL by funct, REGIMM by rt, COP0 by rs and then
 * funct, COP1 by rs and then the branch bits or funct). Instruction slices the fields out of the
 * word, and every formatter builds its text through Text, which grows to fit long symbol names.
 * All tables are built at compile time and pre-filled with a fallback formatter, so any 32-bit
 * word yields some text.
 */
#include "cpu/disassembler.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "core/symbols.h"

namespace R4300Disassembler {

namespace {

// --- names ---------------------------------------------------------------------

constexpr const char* kGprNames[32] = {
    "R0", "AT", "V0", "V1", "A0", "A1", "A2", "A3", "T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7",
    "S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "T8", "T9", "K0", "K1", "GP", "SP", "S8", "RA"};

// Indexed by a 5-bit FPU register field through Fs, Ft and Fd.
constexpr const char* kFprNames[32] = {
    "F0",  "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10",
    "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21",
    "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31"};

// Indexed by the rd field of the COP0 moves; numbers without a name here show as rN.
constexpr const char* kCop0Names[32] = {
    "Index",    "Random", "EntryLo0", "EntryLo1", "Context",  "PageMask", "Wired",  "r7",
    "BadVAddr", "Count",  "EntryHi",  "Compare",  "Status",   "Cause",    "ExceptPC", "PRevID",
    "Config",   "LLAddr", "WatchLo",  "WatchHi",  "XContext", "r21",      "r22",    "r23",
    "r24",      "r25",    "PErr",     "CacheErr", "TagLo",    "TagHi",    "ErrorEPC", "r31"};

// Indexed by bits 15..11 of CFC1 and CTC1; only 0 and 31 have names.
constexpr const char* kFpuControlNames[32] = {
    "Impl_Rev", "fp1",  "fp2",  "fp3",  "fp4",  "fp5",  "fp6",  "fp7",
    "fp8",      "fp9",  "fp10", "fp11", "fp12", "fp13", "fp14", "fp15",
    "fp16",     "fp17", "fp18", "fp19", "fp20", "fp21", "fp22", "fp23",
    "fp24",     "fp25", "fp26", "fp27", "fp28", "fp29", "fp30", "FCSR"};

// --- fields --------------------------------------------------------------------

struct Instruction {
  // The word's own address, needed for the targets: branches add to address + 4, and jumps keep
  // its top four bits.
  uint32_t address;
  uint32_t word;

  uint32_t Op() const { return word >> 26; }
  uint32_t Rs() const { return (word >> 21) & 31; }
  uint32_t Rt() const { return (word >> 16) & 31; }
  uint32_t Rd() const { return (word >> 11) & 31; }
  uint32_t Sa() const { return (word >> 6) & 31; }
  uint32_t Funct() const { return word & 63; }
  uint32_t Imm() const { return word & 0xFFFF; }
  // Bits 25..6, twenty bits, printed as five hex digits by CodeField.
  uint32_t Code() const { return (word >> 6) & 0xFFFFF; }  // SYSCALL, BREAK
  const char* RsName() const { return kGprNames[Rs()]; }
  const char* RtName() const { return kGprNames[Rt()]; }
  const char* RdName() const { return kGprNames[Rd()]; }
  // The FPU fields sit where rd (fs), rt (ft) and sa (fd) sit in integer words, so the same shifts
  // are reused.
  const char* Fs() const { return kFprNames[(word >> 11) & 31]; }
  const char* Ft() const { return kFprNames[(word >> 16) & 31]; }
  const char* Fd() const { return kFprNames[(word >> 6) & 31]; }
};

// Symbol names come from files of any kind, so the text is sized to fit
// rather than cut at a fixed width.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
  char small[96];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return "???";
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, length);
  // The second pass needs a fresh va_start because the first consumed the list; the extra byte
  // holds the terminator, which resize then drops.
  std::string text(length + 1, '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(length);
  return text;
}

// A jump or branch target reads better as the name of what lies there.
std::string TargetText(uint32_t target) {
  // Only a symbol starting exactly at the target is named; otherwise the bare address is printed.
  if (const Symbols::Symbol* symbol = Symbols::FindSymbol(target)) return symbol->name;
  return Text("0x%08X", target);
}

std::string JumpTarget(const Instruction& i) {
  // The 26-bit index times 4 gives a 28-bit offset inside the jump's own 256 MB region; e.g. at
  // 0x80001000, word 0x0C000400 gives 0x400 << 2 = 0x1000, so the target is 0x80001000.
  return TargetText((i.address & 0xF0000000u) | ((i.word & 0x03FFFFFFu) << 2));
}

std::string BranchTarget(const Instruction& i) {
  // The int16_t cast sign-extends, and the unsigned wrap then makes the addition a subtraction;
  // e.g. imm 0xFFFF at 0x80000010 gives 0xFFFFFFFC, so the target is 0x80000014 - 4 = 0x80000010,
  // the branch itself.
  const uint32_t offset = static_cast<uint32_t>(static_cast<int16_t>(i.Imm())) << 2;
  return TargetText(i.address + 4 + offset);
}

// --- formatters ----------------------------------------------------------------
// One formatter per operand layout; the table entry supplies the mnemonic.

using Formatter = std::string (*)(const Instruction&, const char* mnemonic);

// Dispatching entries carry an empty mnemonic and ignore it, passing their own table entry's
// mnemonic on instead.
struct Entry {
  const char* mnemonic;
  Formatter format;
};

// The fallbacks ignore both the word and the mnemonic, so an unmapped index prints only which
// table missed.
std::string Unknown(const Instruction&, const char*) { return "???"; }
std::string Reserved(const Instruction&, const char*) { return "-RESERVED-"; }
std::string Cop0Unknown(const Instruction&, const char*) { return "COP0 ???"; }
std::string Cop1Unknown(const Instruction&, const char*) { return "COP1 ???"; }
std::string Cop2Unknown(const Instruction&, const char*) { return "COP2 ???"; }

std::string Jump(const Instruction& i, const char* m) {
  return Text("%s\t%s", m, JumpTarget(i).c_str());
}
std::string BranchTwo(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, %s", m, i.RsName(), i.RtName(), BranchTarget(i).c_str());
}
std::string BranchOne(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s", m, i.RsName(), BranchTarget(i).c_str());
}
// The trap-immediate forms compare with the immediate, so it is shown as one
// and not as an address.
std::string TrapImmediate(const Instruction& i, const char* m) {
  return Text("%s\t%s, 0x%04X", m, i.RsName(), i.Imm());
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
std::string Shift(const Instruction& i, const char* m) {
  // Only the all-zero word prints as NOP; other shifts into R0 print in full.
  if (i.word == 0) return "NOP";
  return Text("%s\t%s, %s, 0x%02X", m, i.RdName(), i.RtName(), i.Sa());
}
std::string ShiftVariable(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, %s", m, i.RdName(), i.RtName(), i.RsName());
}
std::string JumpRegister(const Instruction& i, const char* m) {
  return Text("%s\t%s", m, i.RsName());
}
// JALR names its link register only when it is not the usual RA.
std::string JumpAndLinkRegister(const Instruction& i, const char* m) {
  // Rd 31 is RA, the implied link register, so it is left out only then.
  if (i.Rd() < 31) return Text("%s\t%s, %s", m, i.RdName(), i.RsName());
  return Text("%s\t%s", m, i.RsName());
}
std::string CodeField(const Instruction& i, const char* m) {
  return Text("%s\t0x%05X", m, i.Code());
}
std::string Bare(const Instruction&, const char* m) { return m; }
std::string FromHiLo(const Instruction& i, const char* m) {
  return Text("%s\t%s", m, i.RdName());
}
std::string ToHiLo(const Instruction& i, const char* m) {
  return Text("%s\t%s", m, i.RsName());
}
std::string TwoRegisters(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s", m, i.RsName(), i.RtName());
}
std::string ThreeRegisters(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, %s", m, i.RdName(), i.RsName(), i.RtName());
}
std::string Cop0Move(const Instruction& i, const char* m) {
  // The COP0 register number is in the rd field.
  return Text("%s\t%s, %s", m, i.RtName(), kCop0Names[i.Rd()]);
}
std::string Cop1Move(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s", m, i.RtName(), i.Fs());
}
std::string Cop1ControlMove(const Instruction& i, const char* m) {
  // The control register number is in the fs field, so 31 shows as FCSR.
  return Text("%s\t%s, %s", m, i.RtName(), kFpuControlNames[(i.word >> 11) & 31]);
}
std::string Cop1Branch(const Instruction& i, const char* m) {
  return Text("%s\t%s", m, BranchTarget(i).c_str());
}
std::string FloatThree(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s, %s", m, i.Fd(), i.Fs(), i.Ft());
}
std::string FloatTwo(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s", m, i.Fd(), i.Fs());
}
// This one conversion has always been listed without the blank.
std::string TruncWD(const Instruction& i, const char*) {
  return Text("TRUNC.W.D\t%s,%s", i.Fd(), i.Fs());
}
std::string FloatCompare(const Instruction& i, const char* m) {
  return Text("%s\t%s, %s", m, i.Fs(), i.Ft());
}

// --- tables --------------------------------------------------------------------

template <size_t N>
constexpr std::array<Entry, N> Filled(Formatter undefined) {
  // Every slot starts with an empty mnemonic and the fallback formatter, so only the assigned
  // indices change.
  std::array<Entry, N> table{};
  table.fill(Entry{"", undefined});
  return table;
}

constexpr auto kSpecial = [] {
  auto t = Filled<64>(Unknown);
  t[0] = {"SLL", Shift};
  t[2] = {"SRL", Shift};
  t[3] = {"SRA", Shift};
  t[4] = {"SLLV", ShiftVariable};
  t[6] = {"SRLV", ShiftVariable};
  t[7] = {"SRAV", ShiftVariable};
  t[8] = {"JR", JumpRegister};
  t[9] = {"JALR", JumpAndLinkRegister};
  t[12] = {"SYSCALL", CodeField};
  t[13] = {"BREAK", CodeField};
  t[15] = {"SYNC", Bare};
  t[16] = {"MFHI", FromHiLo};
  t[17] = {"MTHI", ToHiLo};
  t[18] = {"MFLO", FromHiLo};
  t[19] = {"MTLO", ToHiLo};
  t[20] = {"DSLLV", ShiftVariable};
  t[22] = {"DSRLV", ShiftVariable};
  t[23] = {"DSRAV", ShiftVariable};
  const char* const multiplyDivide[] = {"MULT",  "MULTU",  "DIV",  "DIVU",
                                        "DMULT", "DMULTU", "DDIV", "DDIVU"};
  // Functs 24..31 are the eight multiply and divide forms in order, all taking rs, rt.
  for (int f = 0; f < 8; ++f) t[24 + f] = {multiplyDivide[f], TwoRegisters};
  const char* const arithmetic[] = {"ADD", "ADDU", "SUB", "SUBU", "AND", "OR", "XOR", "NOR"};
  // Functs 32..39 likewise take rd, rs, rt.
  for (int f = 0; f < 8; ++f) t[32 + f] = {arithmetic[f], ThreeRegisters};
  t[42] = {"SLT", ThreeRegisters};
  t[43] = {"SLTU", ThreeRegisters};
  t[44] = {"DADD", ThreeRegisters};
  t[45] = {"DADDU", ThreeRegisters};
  t[46] = {"DSUB", ThreeRegisters};
  t[47] = {"DSUBU", ThreeRegisters};
  t[48] = {"TGE", TwoRegisters};
  t[49] = {"TGEU", TwoRegisters};
  t[50] = {"TLT", TwoRegisters};
  t[51] = {"TLTU", TwoRegisters};
  t[52] = {"TEQ", TwoRegisters};
  t[54] = {"TNE", TwoRegisters};
  t[56] = {"DSLL", Shift};
  t[58] = {"DSRL", Shift};
  t[59] = {"DSRA", Shift};
  t[60] = {"DSLL32", Shift};
  t[62] = {"DSRL32", Shift};
  t[63] = {"DSRA32", Shift};
  return t;
}();

// REGIMM words choose their operation by the rt field, which is why BranchOne prints only rs.
constexpr auto kRegimm = [] {
  auto t = Filled<32>(Unknown);
  t[0] = {"BLTZ", BranchOne};
  t[1] = {"BGEZ", BranchOne};
  t[2] = {"BLTZL", BranchOne};
  t[3] = {"BGEZL", BranchOne};
  t[8] = {"TGEI", TrapImmediate};
  t[9] = {"TGEIU", TrapImmediate};
  t[10] = {"TLTI", TrapImmediate};
  t[11] = {"TLTIU", TrapImmediate};
  t[12] = {"TEQI", TrapImmediate};
  t[14] = {"TNEI", TrapImmediate};
  t[16] = {"BLTZAL", BranchOne};
  t[17] = {"BGEZAL", BranchOne};
  t[18] = {"BLTZALL", BranchOne};
  t[19] = {"BGEZALL", BranchOne};
  return t;
}();

// COP0 with rs = 16: the TLB operations and ERET, by function.
constexpr auto kCop0Function = [] {
  // Only reached through kCop0 slot 16, so funct is read only when rs is 16.
  auto t = Filled<64>(Cop0Unknown);
  t[1] = {"TLBR", Bare};
  t[2] = {"TLBWI", Bare};
  t[6] = {"TLBWR", Bare};
  t[8] = {"TLBP", Bare};
  t[24] = {"ERET", Bare};
  return t;
}();

// A second dispatch level: the outer entry's empty mnemonic is dropped and the function table's
// entry is used.
std::string Cop0Function(const Instruction& i, const char*) {
  const Entry& e = kCop0Function[i.Funct()];
  return e.format(i, e.mnemonic);
}

constexpr auto kCop0 = [] {
  auto t = Filled<32>(Cop0Unknown);
  t[0] = {"MFC0", Cop0Move};
  t[1] = {"DMFC0", Cop0Move};
  t[2] = {"CFC0", Cop0Move};
  t[4] = {"MTC0", Cop0Move};
  t[5] = {"DMTC0", Cop0Move};
  t[6] = {"CTC0", Cop0Move};
  // Only rs exactly 16 reaches the function table; rs 17..31 stay Cop0Unknown.
  t[16] = {"", Cop0Function};
  return t;
}();

// COP1 with rs = 8, by bits 17..16.
constexpr std::array<Entry, 4> kCop1Branch = {{{"BC1F", Cop1Branch},
                                              {"BC1T", Cop1Branch},
                                              {"BC1FL", Cop1Branch},
                                              {"BC1TL", Cop1Branch}}};

// The functions that single and double precision share, with the format's
// suffix ("S" or "D") spliced into each mnemonic.
template <size_t N>
constexpr void FillFloatCommon(std::array<Entry, 64>& t, const char* const (&names)[N]) {
  // Both name arrays must cover all 64 functs, since the loop indexes 0..63 without a bound check.
  static_assert(N == 64);
  for (size_t f = 0; f < 64; ++f) {
    // A null name leaves the slot at Cop1Unknown.
    if (names[f] == nullptr) continue;
    // Functs 0..3 (ADD..DIV) take fd, fs, ft; 48 and up are compares taking fs, ft; everything
    // else is fd, fs.
    if (f < 4) t[f] = {names[f], FloatThree};
    else if (f >= 48) t[f] = {names[f], FloatCompare};
    else t[f] = {names[f], FloatTwo};
  }
}

// Funct positions line up with kDoubleNames except at 32 and 33, where each format lists the
// conversion to the other.
constexpr const char* kSingleNames[64] = {
    "ADD.S",     "SUB.S",      "MUL.S",     "DIV.S",      "SQRT.S",    "ABS.S",
    "MOV.S",     "NEG.S",      "ROUND.L.S", "TRUNC.L.S",  "CEIL.L.S",  "FLOOR.L.S",
    "ROUND.W.S", "TRUNC.W.S",  "CEIL.W.S",  "FLOOR.W.S",  nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     nullptr,      nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     nullptr,      nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     "CVT.D.S",    nullptr,     nullptr,
    "CVT.W.S",   "CVT.L.S",    nullptr,     nullptr,      nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     nullptr,      nullptr,     nullptr,
    "C.F.S",     "C.UN.S",     "C.EQ.S",    "C.UEQ.S",    "C.OLT.S",   "C.ULT.S",
    "C.OLE.S",   "C.ULE.S",    "C.SF.S",    "C.NGLE.S",   "C.SEQ.S",   "C.NGL.S",
    "C.LT.S",    "C.NGE.S",    "C.LE.S",    "C.NGT.S"};

constexpr const char* kDoubleNames[64] = {
    "ADD.D",     "SUB.D",      "MUL.D",     "DIV.D",      "SQRT.D",    "ABS.D",
    "MOV.D",     "NEG.D",      "ROUND.L.D", "TRUNC.L.D",  "CEIL.L.D",  "FLOOR.L.D",
    "ROUND.W.D", "TRUNC.W.D",  "CEIL.W.D",  "FLOOR.W.D",  nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     nullptr,      nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     nullptr,      nullptr,     nullptr,
    nullptr,     nullptr,      "CVT.S.D",   nullptr,      nullptr,     nullptr,
    "CVT.W.D",   "CVT.L.D",    nullptr,     nullptr,      nullptr,     nullptr,
    nullptr,     nullptr,      nullptr,     nullptr,      nullptr,     nullptr,
    "C.F.D",     "C.UN.D",     "C.EQ.D",    "C.UEQ.D",    "C.OLT.D",   "C.ULT.D",
    "C.OLE.D",   "C.ULE.D",    "C.SF.D",    "C.NGLE.D",   "C.SEQ.D",   "C.NGL.D",
    "C.LT.D",    "C.NGE.D",    "C.LE.D",    "C.NGT.D"};

constexpr auto kCop1Single = [] {
  auto t = Filled<64>(Cop1Unknown);
  FillFloatCommon(t, kSingleNames);
  return t;
}();

constexpr auto kCop1Double = [] {
  auto t = Filled<64>(Cop1Unknown);
  FillFloatCommon(t, kDoubleNames);
  // Overrides the entry FillFloatCommon wrote, so only the double form of funct 13 uses TruncWD.
  t[13] = {"TRUNC.W.D", TruncWD};
  return t;
}();

constexpr auto kCop1Word = [] {
  auto t = Filled<64>(Cop1Unknown);
  t[32] = {"CVT.S.W", FloatTwo};
  t[33] = {"CVT.D.W", FloatTwo};
  return t;
}();

constexpr auto kCop1Long = [] {
  auto t = Filled<64>(Cop1Unknown);
  t[32] = {"CVT.S.L", FloatTwo};
  t[33] = {"CVT.D.L", FloatTwo};
  return t;
}();

// Taking the table by reference as a template argument gives one dispatcher per format, so each
// fits the plain Formatter pointer type.
template <const std::array<Entry, 64>& table>
std::string Cop1Function(const Instruction& i, const char*) {
  const Entry& e = table[i.Funct()];
  return e.format(i, e.mnemonic);
}

std::string Cop1BranchDispatch(const Instruction& i, const char*) {
  // Bits 17..16 index in table order: 0 BC1F, 1 BC1T, 2 BC1FL, 3 BC1TL.
  const Entry& e = kCop1Branch[(i.word >> 16) & 3];
  return e.format(i, e.mnemonic);
}

// DMFC1 and DMTC1 stay undefined here, as the listing has always shown them.
constexpr auto kCop1 = [] {
  auto t = Filled<32>(Cop1Unknown);
  t[0] = {"MFC1", Cop1Move};
  t[2] = {"CFC1", Cop1ControlMove};
  t[4] = {"MTC1", Cop1Move};
  t[6] = {"CTC1", Cop1ControlMove};
  // Rs 8 is the condition branch group.
  t[8] = {"", Cop1BranchDispatch};
  // Rs 16, 17, 20 and 21 select the S, D, W and L function tables.
  t[16] = {"", Cop1Function<kCop1Single>};
  t[17] = {"", Cop1Function<kCop1Double>};
  t[20] = {"", Cop1Function<kCop1Word>};
  t[21] = {"", Cop1Function<kCop1Long>};
  return t;
}();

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
std::string Cop1Dispatch(const Instruction& i, const char*) {
  const Entry& e = kCop1[i.Rs()];
  return e.format(i, e.mnemonic);
}

constexpr auto kPrimary = [] {
  auto t = Filled<64>(Unknown);
  t[0] = {"", SpecialDispatch};
  t[1] = {"", RegimmDispatch};
  t[2] = {"J", Jump};
  t[3] = {"JAL", Jump};
  t[4] = {"BEQ", BranchTwo};
  t[5] = {"BNE", BranchTwo};
  t[6] = {"BLEZ", BranchOne};
  t[7] = {"BGTZ", BranchOne};
  t[8] = {"ADDI", Immediate};
  t[9] = {"ADDIU", Immediate};
  t[10] = {"SLTI", Immediate};
  t[11] = {"SLTIU", Immediate};
  t[12] = {"ANDI", Immediate};
  t[13] = {"ORI", Immediate};
  t[14] = {"XORI", Immediate};
  t[15] = {"LUI", Lui};
  t[16] = {"", Cop0Dispatch};
  t[17] = {"", Cop1Dispatch};
  t[18] = {"", Cop2Unknown};
  t[19] = {"", Reserved};
  t[20] = {"BEQL", BranchTwo};
  t[21] = {"BNEL", BranchTwo};
  t[22] = {"BLEZL", BranchOne};
  t[23] = {"BGTZL", BranchOne};
  t[24] = {"DADDI", Immediate};
  t[25] = {"DADDIU", Immediate};
  t[26] = {"LDL", LoadStore};
  t[27] = {"LDR", LoadStore};
  // Indexed by opcode - 32, so opcodes 32..63 map in order; the null at 59 skips that slot here.
  const char* const memory[32] = {
      "LB",  "LH",   "LWL",  "LW",  "LBU", "LHU",  "LWR",  "LWU",  //
      "SB",  "SH",   "SWL",  "SW",  "SDL", "SDR",  "SWR",  "CACHE",
      "LL",  "LWC1", "LWC2", "PREF", "LLD", "LDC1", "LDC2", "LD",
      "SC",  "SWC1", "SWC2", nullptr, "SCD", "SDC1", "SDC2", "SD"};
  for (int op = 32; op < 64; ++op) {
    if (memory[op - 32] != nullptr) t[op] = {memory[op - 32], LoadStore};
  }
  // Opcode 59 is then marked reserved rather than left at Unknown.
  t[59] = {"", Reserved};  // SWC3
  return t;
}();

}  // namespace

// Every word reaches some formatter, so the result is never empty.
std::string Disassemble(uint32_t address, uint32_t word) {
  const Instruction i{address, word};
  const Entry& e = kPrimary[i.Op()];
  return e.format(i, e.mnemonic);
}

// Masking with 31 keeps any int in range; e.g. -1 gives 31, RA.
const char* GprName(int i) { return kGprNames[i & 31]; }
const char* Cop0Name(int i) { return kCop0Names[i & 31]; }

}  // namespace R4300Disassembler
