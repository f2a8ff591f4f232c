#include "hw/sp_dp.h"

#include "core/lifecycle.h"
#include "core/memory.h"
#include "cpu/cop0.h"
#include "hw/mmio_log.h"
#include "hw/register_store.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"

namespace SP {

namespace {

constexpr uint32_t kHalt = 0x0001;
constexpr uint32_t kBroke = 0x0002;
constexpr uint32_t kInterruptOnBreak = 0x0040;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

uint32_t SpMemoryAddress(uint32_t value) { return (value & 0x1FFF) | 0x04000000; }

// SP_MEM_ADDR_REG
void SetMemoryAddress(uint32_t value) { regs.SP_MEM_ADDR_REG = SpMemoryAddress(value); }

// SP_DRAM_ADDR_REG
void SetDramAddress(uint32_t value) { regs.SP_DRAM_ADDR_REG = value; }

// SP_RD_LEN_REG: RDRAM into DMEM/IMEM, all at once. The whole value counts
// as the length.
void SetReadLength(uint32_t value) {
  regs.SP_RD_LEN_REG = value;
  Memory::CopyBlock(regs.SP_MEM_ADDR_REG, regs.SP_DRAM_ADDR_REG, value + 1);
}

// SP_WR_LEN_REG: DMEM/IMEM into RDRAM.
void SetWriteLength(uint32_t value) {
  regs.SP_WR_LEN_REG = value;
  Memory::CopyBlock(regs.SP_DRAM_ADDR_REG, regs.SP_MEM_ADDR_REG, value + 1);
}

// SP_STATUS_REG: command bits, applied in order; for each pair the clear
// comes first, except signal 7, whose set comes first.
void SetStatus(uint32_t value) {
  struct Command {
    uint32_t bit;
    uint32_t status;
    bool set;
  };
  static const Command commands[] = {
      {0x00000001, kHalt, false},
      {0x00000002, kHalt, true},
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
      regs.SP_STATUS_REG |= command.status;
    } else {
      regs.SP_STATUS_REG &= ~command.status;
    }
    if (command.bit == 0x00000002) Rsp::Halt();
  }
  // Acknowledging the SP interrupt: the clear-interrupt command also drops
  // the SP line in MI_INTR_REG (and a buffered one, as the other lines'
  // acknowledgements do), so programs that take SP interrupts can return
  // from them. The line belongs to the emulation thread, so a write from the
  // RSP's MTC0 waits until that thread holds still.
  if (value & 0x00000008) {
    Machine::RunWhileParked([] {
      regs.MI_INTR_REG &= ~MiIntr::SP;
      Cop0::buffered.sp = false;
    });
  }
  if (!(regs.SP_STATUS_REG & (kHalt | kBroke))) Rsp::Start();
}

// SP_SEMAPHORE_REG: any write releases it.
void SetSemaphore(uint32_t) { regs.SP_SEMAPHORE_REG = 0; }

// DPC_START_REG
void SetDpcStart(uint32_t value) { regs.DPC_START_REG = (value & 0x1FFF) + 0x04000000; }

// DPC_END_REG: runs the command that ends there.
void SetDpcEnd(uint32_t value) {
  regs.DPC_END_REG = (value & 0x1FFF) + 0x04000000;
  Rdp::ProcessEndWrite();
}

// DPC_STATUS_REG: command bits with a log line each.
void SetDpcStatus(uint32_t value) {
  struct Command {
    uint32_t bit;
    void (*apply)();
    const char* log;
  };
  static const Command commands[] = {
      {0x001, [] { regs.DPC_STATUS_REG &= ~0x1u; }, "Clearing xbus dmem dma"},
      {0x002, [] { regs.DPC_STATUS_REG |= 0x1u; }, "Setting xbus dmem dma"},
      {0x004, [] { regs.DPC_STATUS_REG &= ~0x2u; }, "Clearing freeze"},
      {0x008, [] { regs.DPC_STATUS_REG |= 0x2u; }, "Setting freeze"},
      {0x010, [] { regs.DPC_STATUS_REG &= ~0x4u; }, "Clearing flush"},
      {0x020, [] { regs.DPC_STATUS_REG |= 0x4u; }, "Setting flush"},
      {0x040, [] { regs.DPC_TMEM_REG = 0; }, "Clearing TMEM counter"},
      {0x080, [] { regs.DPC_PIPEBUSY_REG = 0; }, "Clearing pipe busy counter"},
      {0x100, [] { regs.DPC_BUFBUSY_REG = 0; }, "Clearing buf busy (command?) counter"},
      {0x200, [] { regs.DPC_CLOCK_REG = 0; }, "Clearing clock counter"},
  };
  for (const Command& command : commands) {
    if (!(value & command.bit)) continue;
    command.apply();
    Log(command.log);
  }
}

void Ignore(uint32_t) {}

}  // namespace

const Setter setters[16] = {
    SetMemoryAddress, SetDramAddress, SetReadLength, SetWriteLength,
    SetStatus,        Ignore,         Ignore,        SetSemaphore,
    SetDpcStart,      SetDpcEnd,      Ignore,        SetDpcStatus,
    Ignore,           Ignore,         Ignore,        Ignore,
};

}  // namespace SP
