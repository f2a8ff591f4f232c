/*
 * Holds the SP and DP interface registers that the CPU reaches through memory-mapped blocks and
 * the RSP reaches by coprocessor 0 number. Every write with a side effect goes through the setters
 * table, indexed by that number, so a CPU store (Store<slot>) and a lookup by number use the same
 * setter. Writing a length register copies the whole block at once and then tells the debugger.
 * Writing SP_STATUS_REG applies its command bits in table order and may halt or start the RSP, and
 * writing DPC_END_REG hands the new end to the RDP. Reset and Serialize cover the SP registers and
 * the DP registers separately.
 */
#include "rsp/sp_dp.h"

#include "core/interrupts.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "core/watchpoints.h"
#include "core/mmio_registers.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"

namespace SP {

// The single SP register set, shared by the CPU's memory-mapped accesses and the coprocessor
// lookup in CoprocessorRegister.
State state;

namespace {

using Mmio::RegisterAccess;

// Keeps 13 bits, which covers the 8 KB of DMEM and IMEM, and places them at 0x04000000. For
// example 0x00001234 becomes 0x04001234, and 0x00002010 becomes 0x04000010 because bit 13 is
// dropped.
uint32_t SpMemoryAddress(uint32_t value) { return (value & 0x1FFF) | 0x04000000; }

// SP_MEM_ADDR_REG
void SetMemoryAddress(uint32_t value) { state.SP_MEM_ADDR_REG = SpMemoryAddress(value); }

// SP_DRAM_ADDR_REG
void SetDramAddress(uint32_t value) { state.SP_DRAM_ADDR_REG = value; }

// Tells the debugger of a transfer, naming whoever started it: microcode
// (an MTC0 on the RSP thread), whose task then stops with the CPU, or the
// CPU.
void Transferred(uint32_t destination, uint32_t source, uint32_t length) {
  // The transfer was started by microcode, so the origin carries the RSP's executing address, and
  // a watchpoint hit suspends the task without halting it.
  if (Rsp::OnRspThread()) {
    const Watchpoints::Origin origin{"SP DMA", "RSP PC", Rsp::ExecutingAddress()};
    if (Watchpoints::Transferred(origin, destination, source, length)) Rsp::SuspendTask();
  } else {
    // A CPU-started transfer carries the CPU program counter, and the result of
    // Watchpoints::Transferred is not used.
    Watchpoints::Transferred({"SP DMA", "PC", Machine::ProgramCounter()}, destination, source,
                             length);
  }
}

// SP_RD_LEN_REG: RDRAM into DMEM/IMEM, all at once. The whole value counts
// as the length.
void SetReadLength(uint32_t value) {
  state.SP_RD_LEN_REG = value;
  // The register holds the length minus one, so writing 0xFFF copies 0x1000 bytes; the debugger is
  // told only after the copy has been done.
  Memory::CopyBlock(state.SP_MEM_ADDR_REG, state.SP_DRAM_ADDR_REG, value + 1);
  Transferred(state.SP_MEM_ADDR_REG, state.SP_DRAM_ADDR_REG, value + 1);
}

// SP_WR_LEN_REG: DMEM/IMEM into RDRAM.
void SetWriteLength(uint32_t value) {
  state.SP_WR_LEN_REG = value;
  // Same as the read direction, with source and destination swapped, so DRAM receives value + 1
  // bytes from DMEM or IMEM.
  Memory::CopyBlock(state.SP_DRAM_ADDR_REG, state.SP_MEM_ADDR_REG, value + 1);
  Transferred(state.SP_DRAM_ADDR_REG, state.SP_MEM_ADDR_REG, value + 1);
}

// SP_STATUS_REG: command bits, applied in order; for each pair the clear
// comes first, except signal 7, whose set comes first.
void SetStatus(uint32_t value) {
  // One command bit of the written value, the status bits it changes, and whether it sets them or
  // clears them.
  struct Command {
    uint32_t bit;
    uint32_t status;
    bool set;
  };
  // The array order is the order in which commands are applied. Writing 0x3 clears and then sets
  // halted, so the RSP ends up halted. Writing 0x01800000 sets and then clears 0x4000, so that bit
  // ends up clear.
  static const Command commands[] = {
      {0x00000001, kHalted, false},
      {0x00000002, kHalted, true},
      {0x00000004, kBroke, false},
      {0x00000008, kInterruptOnBreak, false},
      {0x00000010, kInterruptOnBreak, true},
      {0x00000020, 0x0020, false},
      {0x00000040, 0x0020, true},
      {0x00000080, kInterruptOnBreak, false},
      {0x00000100, kInterruptOnBreak, true},
      {0x00000200, 0x0080, false},
      {0x00000400, 0x0080, true},
      {0x00000800, 0x0100, false},
      {0x00001000, 0x0100, true},
      {0x00002000, 0x0200, false},
      {0x00004000, 0x0200, true},
      {0x00008000, 0x0400, false},
      {0x00010000, 0x0400, true},
      {0x00020000, 0x0800, false},
      {0x00040000, 0x0800, true},
      {0x00080000, 0x1000, false},
      {0x00100000, 0x1000, true},
      {0x00200000, 0x2000, false},
      {0x00400000, 0x2000, true},
      {0x01000000, 0x4000, true},
      {0x00800000, 0x4000, false},
  };
  for (const Command& command : commands) {
    if (!(value & command.bit)) continue;
    if (command.set) {
      state.SP_STATUS_REG |= command.status;
    } else {
      state.SP_STATUS_REG &= ~command.status;
    }
    // The halt is requested after the status bit is set, inside the loop, so any command applied
    // after it in the same write still takes effect.
    if (command.bit == 0x00000002) Rsp::Halt();
  }
  // Acknowledging the SP interrupt: the clear-interrupt command also drops
  // the SP line in MI_INTR_REG, as the other lines' acknowledgements do, so
  // programs that take SP interrupts can return from them. The line belongs
  // to the emulation thread: the RSP's MTC0 posts it there.
  if (value & 0x00000008) {
    if (Machine::OnEmulationThread()) {
      MI::Lower(MI::Irq::SP);
    } else {
      Machine::Post([] { MI::Lower(MI::Irq::SP); });
    }
  }
  // Checked once, after every command has been applied. Writing 0x5 clears both halted and broke
  // and so starts the RSP. Any write that leaves both bits clear calls Start again, and Start does
  // nothing while the RSP is already running.
  if (!(state.SP_STATUS_REG & (kHalted | kBroke))) Rsp::Start();
}

// SP_SEMAPHORE_REG: any write releases it.
void SetSemaphore(uint32_t) { state.SP_SEMAPHORE_REG = 0; }

// Records a command as a write in the MMIO log, with 0 as its value.
void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

// DPC_START_REG
void SetDpcStart(uint32_t value) { DP::state.DPC_START_REG = (value & 0x1FFF) + 0x04000000; }

// DPC_END_REG: runs the command that ends there.
void SetDpcEnd(uint32_t value) {
  // The register is set before ProcessEndWrite runs, so the RDP sees the new end, masked like
  // SpMemoryAddress into the 0x04000000 region.
  DP::state.DPC_END_REG = (value & 0x1FFF) + 0x04000000;
  Rdp::ProcessEndWrite();
}

// DPC_STATUS_REG: command bits with a log line each.
void SetDpcStatus(uint32_t value) {
  // One DPC status command bit, the change it makes, and its log text.
  struct Command {
    uint32_t bit;
    void (*apply)();
    const char* log;
  };
  // Applied in array order, so writing both bits of a pair clears first and then sets. For
  // example, 0x3 leaves bit 0x1 of DPC_STATUS_REG set and logs both lines.
  static const Command commands[] = {
      {0x001, [] { DP::state.DPC_STATUS_REG &= ~0x1u; }, "Clearing xbus dmem dma"},
      {0x002, [] { DP::state.DPC_STATUS_REG |= 0x1u; }, "Setting xbus dmem dma"},
      {0x004, [] { DP::state.DPC_STATUS_REG &= ~0x2u; }, "Clearing freeze"},
      {0x008, [] { DP::state.DPC_STATUS_REG |= 0x2u; }, "Setting freeze"},
      {0x010, [] { DP::state.DPC_STATUS_REG &= ~0x4u; }, "Clearing flush"},
      {0x020, [] { DP::state.DPC_STATUS_REG |= 0x4u; }, "Setting flush"},
      {0x040, [] { DP::state.DPC_TMEM_REG = 0; }, "Clearing TMEM counter"},
      {0x080, [] { DP::state.DPC_PIPEBUSY_REG = 0; }, "Clearing pipe busy counter"},
      {0x100, [] { DP::state.DPC_BUFBUSY_REG = 0; }, "Clearing buf busy (command?) counter"},
      {0x200, [] { DP::state.DPC_CLOCK_REG = 0; }, "Clearing clock counter"},
  };
  for (const Command& command : commands) {
    if (!(value & command.bit)) continue;
    command.apply();
    Log(command.log);
  }
}

// The setter for registers that can only be read, such as the busy flags, DPC_CURRENT_REG and the
// counters: writes to them change nothing.
void Ignore(uint32_t) {}

// A CPU store reaches the setter of its register after the log line.
template <int slot>
void Store(const RegisterAccess& access) {
  // Adapts a register write to the setter for slot, passing only the value. The slot is the
  // coprocessor 0 number, so the side effects match those of the same register reached by number.
  setters[slot](access.value);
}

using Mmio::ReadKind;
using Mmio::Variable;

// Builds a register with no write handler, so CPU stores to it only reach the log.
constexpr Mmio::Register LogOnly(const char* name, uint32_t (*value)()) {
  return {name, ReadKind::LogOnly, value, nullptr};
}

// The registers are in coprocessor order 0 to 7, and each Store<n> matches its position. A read of
// SP_SEMAPHORE_REG also runs the trailing action, which sets the semaphore to 1.
const Mmio::Register spRegisters[] = {
    {"SP_MEM_ADDR_REG", ReadKind::LogOnly, Variable<&state, &State::SP_MEM_ADDR_REG>, Store<0>},
    {"SP_DRAM_ADDR_REG", ReadKind::LogOnly, Variable<&state, &State::SP_DRAM_ADDR_REG>, Store<1>},
    {"SP_RD_LEN_REG", ReadKind::LogOnly, Variable<&state, &State::SP_RD_LEN_REG>, Store<2>},
    {"SP_WR_LEN_REG", ReadKind::LogOnly, Variable<&state, &State::SP_WR_LEN_REG>, Store<3>},
    {"SP_STATUS_REG", ReadKind::Live, Variable<&state, &State::SP_STATUS_REG>, Store<4>},
    LogOnly("SP_DMA_FULL_REG", Variable<&state, &State::SP_DMA_FULL_REG>),
    LogOnly("SP_DMA_BUSY_REG", Variable<&state, &State::SP_DMA_BUSY_REG>),
    // Reading the semaphore takes it; the CPU still sees its own last write.
    {"SP_SEMAPHORE_REG", ReadKind::LogOnly, Variable<&state, &State::SP_SEMAPHORE_REG>, Store<7>,
     [] { state.SP_SEMAPHORE_REG = 1; }},
};

// SP_PC_REG and SP_IBIST_REG are not among the 16 coprocessor numbers, so their writes store the
// value directly and skip the setters table.
const Mmio::Register pcRegister[] = {
    {"SP_PC_REG", ReadKind::LogOnly, Variable<&state, &State::SP_PC_REG>,
     [](const RegisterAccess& access) { state.SP_PC_REG = access.value; }},
};

const Mmio::Register ibistRegister[] = {
    {"SP_IBIST_REG", ReadKind::LogOnly, Variable<&state, &State::SP_IBIST_REG>,
     [](const RegisterAccess& access) { state.SP_IBIST_REG = access.value; }},
};

constexpr Mmio::RegisterBlock spBlock = Mmio::Block(spRegisters, /*byOffset=*/false);
constexpr Mmio::RegisterBlock pcBlock = Mmio::Block(pcRegister, /*byOffset=*/false);
constexpr Mmio::RegisterBlock ibistBlock = Mmio::Block(ibistRegister, /*byOffset=*/false);

}  // namespace

// Indexed by coprocessor register number, in the same order as CoprocessorRegister. Slots 5, 6, 10
// and 12 to 15 discard writes.
const Setter setters[16] = {
    SetMemoryAddress, SetDramAddress, SetReadLength, SetWriteLength,
    SetStatus,        Ignore,         Ignore,        SetSemaphore,
    SetDpcStart,      SetDpcEnd,      Ignore,        SetDpcStatus,
    Ignore,           Ignore,         Ignore,        Ignore,
};

// The number is masked to 4 bits, so numbers 16 to 31 alias 0 to 15; for example, 20 gives
// SP_STATUS_REG.
SharedRegister& CoprocessorRegister(int number) {
  static SharedRegister* const registers[16] = {
      &state.SP_MEM_ADDR_REG,     &state.SP_DRAM_ADDR_REG,    &state.SP_RD_LEN_REG,
      &state.SP_WR_LEN_REG,       &state.SP_STATUS_REG,       &state.SP_DMA_FULL_REG,
      &state.SP_DMA_BUSY_REG,     &state.SP_SEMAPHORE_REG,    &DP::state.DPC_START_REG,
      &DP::state.DPC_END_REG,     &DP::state.DPC_CURRENT_REG, &DP::state.DPC_STATUS_REG,
      &DP::state.DPC_CLOCK_REG,   &DP::state.DPC_BUFBUSY_REG, &DP::state.DPC_PIPEBUSY_REG,
      &DP::state.DPC_TMEM_REG,
  };
  return *registers[number & 15];
}

void State::Reset() {
  for (SharedRegister* r : {&SP_MEM_ADDR_REG, &SP_DRAM_ADDR_REG, &SP_RD_LEN_REG, &SP_WR_LEN_REG,
                            &SP_STATUS_REG, &SP_DMA_FULL_REG, &SP_DMA_BUSY_REG, &SP_SEMAPHORE_REG,
                            &SP_PC_REG, &SP_IBIST_REG}) {
    *r = 0;
  }
  // Set after the zeroing loop, so that after a reset the RSP is both halted and broke, and no
  // status write has started it yet.
  SP_STATUS_REG = kHalted | kBroke;
}

// Saves or loads each SP register under its name through its atomic value. The DP registers are
// handled by DP::State::Serialize.
void State::Serialize(StateVisitor& visitor) {
  visitor("SP_MEM_ADDR_REG", SP_MEM_ADDR_REG.Atomic());
  visitor("SP_DRAM_ADDR_REG", SP_DRAM_ADDR_REG.Atomic());
  visitor("SP_RD_LEN_REG", SP_RD_LEN_REG.Atomic());
  visitor("SP_WR_LEN_REG", SP_WR_LEN_REG.Atomic());
  visitor("SP_STATUS_REG", SP_STATUS_REG.Atomic());
  visitor("SP_DMA_FULL_REG", SP_DMA_FULL_REG.Atomic());
  visitor("SP_DMA_BUSY_REG", SP_DMA_BUSY_REG.Atomic());
  visitor("SP_SEMAPHORE_REG", SP_SEMAPHORE_REG.Atomic());
  visitor("SP_PC_REG", SP_PC_REG.Atomic());
  visitor("SP_IBIST_REG", SP_IBIST_REG.Atomic());
}

// The entry points from the memory map: each one hands the access to the register block of its
// range, which logs it and reads or writes the register.
void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(spBlock, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(spBlock, access); }
void ReadPc(const Memory::RegisterAccess& access) { Mmio::ReadRegister(pcBlock, access); }
void WritePc(const Memory::RegisterAccess& access) { Mmio::WriteRegister(pcBlock, access); }
void ReadIbist(const Memory::RegisterAccess& access) { Mmio::ReadRegister(ibistBlock, access); }
void WriteIbist(const Memory::RegisterAccess& access) { Mmio::WriteRegister(ibistBlock, access); }

}  // namespace SP

namespace DP {

// The single DP register set, which setters slots 8 to 15 and CoprocessorRegister also reach.
State state;

namespace {

using Mmio::ReadKind;
using Mmio::RegisterAccess;
using Mmio::Variable;

constexpr Mmio::Register LogOnly(const char* name, uint32_t (*value)()) {
  return {name, ReadKind::LogOnly, value, nullptr};
}

template <int slot>
void Store(const RegisterAccess& access) {
  // Forwards to SP::setters, so DPC writes from the CPU share the slot 8 to 11 setters that the
  // coprocessor numbering uses.
  SP::setters[slot](access.value);
}

// Only DPC_START_REG, DPC_END_REG and DPC_STATUS_REG have a write handler. The current, clock and
// busy counters can only be read.
const Mmio::Register commandRegisters[] = {
    {"DPC_START_REG", ReadKind::LogOnly, Variable<&state, &State::DPC_START_REG>, Store<8>},
    {"DPC_END_REG", ReadKind::LogOnly, Variable<&state, &State::DPC_END_REG>, Store<9>},
    LogOnly("DPC_CURRENT_REG", Variable<&state, &State::DPC_CURRENT_REG>),
    {"DPC_STATUS_REG", ReadKind::LogOnly, Variable<&state, &State::DPC_STATUS_REG>, Store<11>},
    LogOnly("DPC_CLOCK_REG", Variable<&state, &State::DPC_CLOCK_REG>),
    LogOnly("DPC_BUFBUSY_REG", Variable<&state, &State::DPC_BUFBUSY_REG>),
    LogOnly("DPC_PIPEBUSY_REG", Variable<&state, &State::DPC_PIPEBUSY_REG>),
    LogOnly("DPC_TMEM_REG", Variable<&state, &State::DPC_TMEM_REG>),
};

// The span test registers have no write handler, so CPU stores to them reach only the log.
const Mmio::Register spanRegisters[] = {
    LogOnly("DPS_TBIST_REG", Variable<&state, &State::DPS_TBIST_REG>),
    LogOnly("DPS_TEST_MODE_REG", Variable<&state, &State::DPS_TEST_MODE_REG>),
    LogOnly("DPS_BUFTEST_ADDR_REG", Variable<&state, &State::DPS_BUFTEST_ADDR_REG>),
    LogOnly("DPS_BUFTEST_DATA_REG", Variable<&state, &State::DPS_BUFTEST_DATA_REG>),
};

constexpr Mmio::RegisterBlock commandBlock = Mmio::Block(commandRegisters, /*byOffset=*/false);
constexpr Mmio::RegisterBlock spanBlock = Mmio::Block(spanRegisters, /*byOffset=*/true);

}  // namespace

void State::Reset() {
  for (SharedRegister* r : {&DPC_START_REG, &DPC_END_REG, &DPC_CURRENT_REG, &DPC_STATUS_REG,
                            &DPC_CLOCK_REG, &DPC_BUFBUSY_REG, &DPC_PIPEBUSY_REG, &DPC_TMEM_REG}) {
    *r = 0;
  }
  // The DPS registers are cleared by plain assignment and are not in the list of shared registers
  // above.
  DPS_TBIST_REG = DPS_TEST_MODE_REG = DPS_BUFTEST_ADDR_REG = DPS_BUFTEST_DATA_REG = 0;
}

void State::Serialize(StateVisitor& visitor) {
  visitor("DPC_START_REG", DPC_START_REG.Atomic());
  visitor("DPC_END_REG", DPC_END_REG.Atomic());
  visitor("DPC_CURRENT_REG", DPC_CURRENT_REG.Atomic());
  visitor("DPC_STATUS_REG", DPC_STATUS_REG.Atomic());
  visitor("DPC_CLOCK_REG", DPC_CLOCK_REG.Atomic());
  visitor("DPC_BUFBUSY_REG", DPC_BUFBUSY_REG.Atomic());
  visitor("DPC_PIPEBUSY_REG", DPC_PIPEBUSY_REG.Atomic());
  visitor("DPC_TMEM_REG", DPC_TMEM_REG.Atomic());
  // The DPS registers are passed as they are, without Atomic(), unlike the DPC registers above.
  visitor("DPS_TBIST_REG", DPS_TBIST_REG);
  visitor("DPS_TEST_MODE_REG", DPS_TEST_MODE_REG);
  visitor("DPS_BUFTEST_ADDR_REG", DPS_BUFTEST_ADDR_REG);
  visitor("DPS_BUFTEST_DATA_REG", DPS_BUFTEST_DATA_REG);
}

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(commandBlock, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(commandBlock, access); }
void ReadSpan(const Memory::RegisterAccess& access) { Mmio::ReadRegister(spanBlock, access); }
void WriteSpan(const Memory::RegisterAccess& access) { Mmio::WriteRegister(spanBlock, access); }

}  // namespace DP
