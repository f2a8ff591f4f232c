#include "hw/pi.h"

#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "hw/mmio_log.h"
#include "hw/register_store.h"

namespace PI {

namespace {

constexpr uint32_t kFirst = 0x04600000;
constexpr uint32_t kBusy = 0x01;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

void MirrorStatus() { Hw::Mirror(kFirst + 0x10, regs.PI_STATUS_REG); }

// PI_DRAM_ADDR_REG
void WriteDramAddress(uint32_t value) {
  regs.PI_DRAM_ADDR_REG = value;
  Hw::Mirror(kFirst + 0x00, value);
  cpu.dma.destination = value;
}

// PI_CART_ADDR_REG
void WriteCartAddress(uint32_t value) {
  regs.PI_CART_ADDR_REG = value;
  Hw::Mirror(kFirst + 0x04, value);
  cpu.dma.source = value;
}

// PI_RD_LEN_REG: RDRAM-to-cartridge transfers are not performed.
void WriteReadLength(uint32_t value) {
  regs.PI_RD_LEN_REG = value;
  Hw::Mirror(kFirst + 0x08, value);
}

// PI_WR_LEN_REG: starts a cartridge-to-RDRAM transfer of value + 1 bytes.
void WriteWriteLength(uint32_t value) {
  regs.PI_WR_LEN_REG = value;
  Hw::Mirror(kFirst + 0x0C, value);
  cpu.dma.remaining = value + 1;
  cpu.dma.active = 1;
  regs.PI_STATUS_REG |= kBusy;
  MirrorStatus();
}

// PI_STATUS_REG: bit 0 resets the interface, bit 1 acknowledges the interrupt.
void WriteStatus(uint32_t value) {
  if (value & 0x01) {
    Log("Resetting PIC");
    if (regs.PI_STATUS_REG & kBusy) {
      // The transfer itself runs on and raises the interrupt again.
      Log("PIC was BUSY!  Generating PI interrupt");
      Events::ScheduleEvent(cpu.Count, Cop0::PiInterrupt);
    }
    regs.PI_STATUS_REG = 0;
  }
  if (value & 0x02) {
    regs.MI_INTR_REG &= ~MiIntr::PI;
    Cop0::buffered.pi = false;
    Log("Clearing PI Interrupt");
  }
  MirrorStatus();
}

const Hw::Register registers[] = {
    {"PI_DRAM_ADDR_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::PI_DRAM_ADDR_REG>, WriteDramAddress},
    {"PI_CART_ADDR_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::PI_CART_ADDR_REG>, WriteCartAddress},
    {"PI_RD_LEN_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::PI_RD_LEN_REG>, WriteReadLength},
    {"PI_WR_LEN_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::PI_WR_LEN_REG>, WriteWriteLength},
    {"PI_STATUS_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::PI_STATUS_REG>, WriteStatus},
    {"PI_BSD_DOM1_LAT_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM1_LAT_REG>, nullptr},
    {"PI_BSD_DOM1_PWD_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM1_PWD_REG>, nullptr},
    {"PI_BSD_DOM1_PGS_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM1_PGS_REG>, nullptr},
    {"PI_BSD_DOM1_RLS_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM1_RLS_REG>, nullptr},
    {"PI_BSD_DOM2_LAT_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM2_LAT_REG>, nullptr},
    {"PI_BSD_DOM2_PWD_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM2_PWD_REG>, nullptr},
    {"PI_BSD_DOM2_PGS_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM2_PGS_REG>, nullptr},
    {"PI_BSD_DOM2_RLS_REG", Hw::ReadKind::LogOnly, Hw::Variable<&RegisterStore::PI_BSD_DOM2_RLS_REG>, nullptr},
};

}  // namespace

const Hw::RegisterBlock block = {kFirst, registers, 13, /*byOffset=*/false};

void DmaStep() {
  PendingDma& dma = cpu.dma;
  dma.slice = kSliceSize;
  if (dma.remaining < kSliceSize) {
    // The completion is queued for this very pass, so the interrupt comes
    // before the next instruction.
    dma.slice = dma.remaining;
    dma.active = 0;
    regs.PI_STATUS_REG &= ~kBusy;
    Cop0::SchedulePiInterrupt();
  }
  Memory::CopyBlock(dma.destination, dma.source, dma.slice);
  dma.source += dma.slice;
  dma.destination += dma.slice;
  dma.remaining -= dma.slice;
}

}  // namespace PI
