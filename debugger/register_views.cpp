/*
 * Turns the emulator's live state into flat lists of RegisterField records, one list per register
 * window. CpuRegisterFields reads the CPU's general and floating registers, COP0, two COP1 control
 * words and the PI and MI blocks. RspRegisterFields reads the RSP processor and the SP and DP
 * blocks. Within a group, list order is display order, because RegisterPanel lays the fields out
 * as they come and later finds them by name. For that reason, names must not repeat within one
 * window. All text goes through small snprintf helpers writing into fixed buffers.
 */
#include "debugger/register_views.h"

#include <cstdio>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "cpu/disassembler.h"
#include "hw/pi.h"
#include "rsp/rsp.h"
#include "rsp/rsp_processor.h"
#include "rsp/sp_dp.h"

namespace Debugger {

namespace {

std::string Hex(uint32_t value) {
  // Eight hex digits and the terminator fit in 12 bytes: 0x1F becomes "0000001F".
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string Hex16(uint32_t value) {
  char text[8];
  // Masking keeps exactly four digits: 0x12345 becomes "2345".
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// "R7", "flag[2]": built with a format, as GCC 12 warns wrongly about
// appending std::to_string to a short literal.
std::string Numbered(const char* format, int i) {
  // 24 bytes hold any of the formats used here with any int.
  char text[24];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

void Add(std::vector<RegisterField>& fields, const std::string& group, const std::string& label,
         std::string value, const std::string& name = "") {
  // The name falls back to the label, so a label that appears in two groups of one window (such as
  // "Status") needs an explicit name to stay unique.
  fields.push_back({group, label, name.empty() ? label : name, std::move(value)});
}

// The COP0 registers the window lists, in its order.
struct Cop0Row {
  const char* label;
  int number;
  bool wide;  // shown as its two halves
};
// Table order is display order, so XContext (20) is listed before WatchLo (18); numbers missing
// from the table are not shown.
constexpr Cop0Row kCop0Rows[] = {
    {"Index", 0, false},     {"Random", 1, false},   {"EntryLo0", 2, false},
    {"EntryLo1", 3, false},  {"Context", 4, true},   {"PageMask", 5, false},
    {"Wired", 6, false},     {"BadVAddr", 8, true},  {"Count", 9, false},
    {"EntryHi", 10, false},  {"Compare", 11, false}, {"Status", 12, false},
    {"Cause", 13, false},    {"ExceptPC", 14, false}, {"PRevID", 15, false},
    {"Config", 16, false},   {"LLAddr", 17, false},  {"XContext", 20, true},
    {"WatchLo", 18, false},  {"WatchHi", 19, false}, {"PErr", 26, false},
    {"CacheErr", 27, false}, {"TagLo", 28, false},   {"TagHi", 29, false},
    {"ErrorEPC", 30, false},
};

}  // namespace

std::vector<RegisterField> CpuRegisterFields() {
  std::vector<RegisterField> fields;
  // Hex takes a uint32_t, so a wider register shows its lower 32 bits.
  for (int i = 0; i < 32; ++i) Add(fields, "GPR", Numbered("R%d", i), Hex(cpu.GPR[i]));
  for (int i = 0; i < 32; ++i) Add(fields, "FPR", Numbered("F%d", i), Hex(cpu.FPR[i]));
  Add(fields, "CPU", "PC", Hex(cpu.PC));
  Add(fields, "CPU", "MultHI", Hex(cpu.HI));
  Add(fields, "CPU", "MultLO", Hex(cpu.LO));
  // LL and SC are not executed, so the link bit never sets.
  Add(fields, "CPU", "LLBit", "0");
  for (const Cop0Row& row : kCop0Rows) {
    // Count is the machine's time; the register record keeps only the
    // lower words of the 64-bit registers.
    const uint32_t value = row.number == Cop0Reg::Count ? static_cast<uint32_t>(Events::count)
                                                        : cpu.COP0[row.number];
    // Wide rows go through Memory::Format64; every other row gets eight hex digits.
    Add(fields, "COP0", row.label, row.wide ? Memory::Format64(value) : Hex(value));
  }
  // FCR[0] is shown as Rev and FCR[31] as FCSR.
  Add(fields, "COP1", "Rev", Hex(cpu.FCR[0]));
  Add(fields, "COP1", "FCSR", Hex(cpu.FCR[31]));
  const PI::State& pi = PI::state;
  // The "PI " names keep these apart from the COP0 labels, such as Status, in the same window.
  Add(fields, "PI", "DRAM", Hex(pi.PI_DRAM_ADDR_REG), "PI DRAM");
  Add(fields, "PI", "Cart", Hex(pi.PI_CART_ADDR_REG), "PI Cart");
  Add(fields, "PI", "Rd Len", Hex(pi.PI_RD_LEN_REG), "PI Rd Len");
  Add(fields, "PI", "Wr Len", Hex(pi.PI_WR_LEN_REG), "PI Wr Len");
  Add(fields, "PI", "Status", Hex(pi.PI_STATUS_REG), "PI Status");
  // Rows are domains and columns line up with domainLabels. For d = 1 and i = 2, the field is
  // group "Domain 2", label "PgSz", name "Dom2 PgSz", with the DOM2 PGS register as its value.
  const uint32_t domains[2][4] = {
      {pi.PI_BSD_DOM1_LAT_REG, pi.PI_BSD_DOM1_PWD_REG, pi.PI_BSD_DOM1_PGS_REG,
       pi.PI_BSD_DOM1_RLS_REG},
      {pi.PI_BSD_DOM2_LAT_REG, pi.PI_BSD_DOM2_PWD_REG, pi.PI_BSD_DOM2_PGS_REG,
       pi.PI_BSD_DOM2_RLS_REG}};
  const char* const domainLabels[4] = {"Latn", "Pulse", "PgSz", "Rel"};
  for (int d = 0; d < 2; ++d) {
    const std::string group = Numbered("Domain %d", d + 1);
    for (int i = 0; i < 4; ++i) {
      Add(fields, group, domainLabels[i], Hex(domains[d][i]),
          Numbered("Dom%d ", d + 1) + domainLabels[i]);
    }
  }
  Add(fields, "MI", "Mode", Hex(MI::state.MI_INIT_MODE_REG), "MI Mode");
  Add(fields, "MI", "Version", Hex(MI::state.MI_VERSION_REG), "MI Version");
  Add(fields, "MI", "Interrupt", Hex(MI::state.MI_INTR_REG), "MI Interrupt");
  Add(fields, "MI", "Intr Mask", Hex(MI::state.MI_INTR_MASK_REG), "MI Intr Mask");
  return fields;
}

std::vector<RegisterField> RspRegisterFields() {
  std::vector<RegisterField> fields;
  const RspProcessor* rsp = Rsp::Processor();
  // With no processor the list is empty, and a panel updated with it keeps its old texts.
  if (rsp == nullptr) return fields;
  // No task gives "halted"; a task that is running gives "running"; a task that is present but not
  // running gives "stopped".
  const char* task = !rsp->HasTask()   ? "halted"
                     : rsp->Running()  ? "running"
                                       : "stopped";
  Add(fields, "Task", "Task", task, "RSP Task");
  Add(fields, "Task", "Next", Hex(rsp->NextAddress()), "RSP Next");
  for (int i = 0; i < 32; ++i) {
    // The "RSP " prefix on the name keeps scalar names apart from the CPU window's.
    Add(fields, "Scalar", R4300Disassembler::GprName(i), Hex(rsp->gpr[i]),
        std::string("RSP ") + R4300Disassembler::GprName(i));
  }
  for (int r = 0; r < 32; ++r) {
    std::string elements;
    // Each vector register is eight 4-digit elements separated by single spaces, 39 characters in
    // all, such as "0000 FFFF ...".
    for (int e = 0; e < 8; ++e) {
      if (e != 0) elements += ' ';
      elements += Hex16(rsp->Element(r, e));
    }
    Add(fields, "Vector", Numbered("$v%d", r), elements);
  }
  for (int lane = 0; lane < 8; ++lane) {
    // A lane's high half then its low half: accHi 0x0001 and accLo 0x8000 give "00018000".
    Add(fields, "Accumulator", Numbered("ACC %d", lane),
        Hex16(rsp->accHi[lane]) + Hex16(rsp->accLo[lane]));
  }
  for (int i = 0; i < 4; ++i) {
    Add(fields, "Control", Numbered("flag[%d]", i), Hex(rsp->flag[i]));
  }
  Add(fields, "Control", "DivIn", Hex16(rsp->divIn));
  Add(fields, "Control", "DivOut", Hex16(rsp->divOut));
  const SP::State& sp = SP::state;
  const std::pair<const char*, uint32_t> spRows[] = {
      {"SP_MEM_ADDR_REG", sp.SP_MEM_ADDR_REG},   {"SP_DRAM_ADDR_REG", sp.SP_DRAM_ADDR_REG},
      {"SP_RD_LEN_REG", sp.SP_RD_LEN_REG},       {"SP_WR_LEN_REG", sp.SP_WR_LEN_REG},
      {"SP_STATUS_REG", sp.SP_STATUS_REG},       {"SP_DMA_FULL_REG", sp.SP_DMA_FULL_REG},
      {"SP_DMA_BUSY_REG", sp.SP_DMA_BUSY_REG},   {"SP_SEMAPHORE_REG", sp.SP_SEMAPHORE_REG},
      {"SP_PC_REG", sp.SP_PC_REG},               {"SP_IBIST_REG", sp.SP_IBIST_REG}};
  // For SP and DP rows, the register's own name serves as both label and name.
  for (const auto& [name, value] : spRows) Add(fields, "SP", name, Hex(value));
  const DP::State& dp = DP::state;
  const std::pair<const char*, uint32_t> dpRows[] = {
      {"DPC_START_REG", dp.DPC_START_REG},     {"DPC_END_REG", dp.DPC_END_REG},
      {"DPC_CURRENT_REG", dp.DPC_CURRENT_REG}, {"DPC_STATUS_REG", dp.DPC_STATUS_REG},
      {"DPC_CLOCK_REG", dp.DPC_CLOCK_REG},     {"DPC_BUFBUSY_REG", dp.DPC_BUFBUSY_REG},
      {"DPC_PIPEBUSY_REG", dp.DPC_PIPEBUSY_REG}, {"DPC_TMEM_REG", dp.DPC_TMEM_REG}};
  for (const auto& [name, value] : dpRows) Add(fields, "DP", name, Hex(value));
  return fields;
}

}  // namespace Debugger
