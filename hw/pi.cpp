/*
 * Emulates the peripheral interface's registers. Writes to the two address registers set the DMA's
 * source and destination. A write-length write starts a cartridge-to-RDRAM transfer that DmaStep
 * carries out slice by slice as the loop's pass work, and a read-length write copies RDRAM into
 * SRAM at once through CartSave. Each write handler passes the register's new value to Mirror at
 * its offset. Reset, the final slice and Serialize keep the pass work hook in step with
 * dma.active.
 */
#include "hw/pi.h"

#include "core/interrupts.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "core/watchpoints.h"
#include "core/scheduler.h"
#include "core/mmio_registers.h"
#include "hw/cart_save.h"

namespace PI {

State state;

namespace {

using Mmio::Mirror;
using Mmio::RegisterAccess;

// Bit 0 of PI_STATUS_REG. It is set while a cartridge DMA is pending and cleared by the final
// slice in DmaStep or by a status reset.
constexpr uint32_t kBusy = 0x01;
// Byte offset of PI_STATUS_REG, used to mirror the status word after any handler changes it.
constexpr uint32_t kStatusOffset = 0x10;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

// PI_DRAM_ADDR_REG
void WriteDramAddress(const RegisterAccess& access) {
  state.PI_DRAM_ADDR_REG = access.value;
  Mirror(access, 0x00, access.value);
  // The pending transfer takes its destination from this write, so the address must be written
  // before PI_WR_LEN_REG starts the transfer.
  state.dma.destination = access.value;
}

// PI_CART_ADDR_REG
void WriteCartAddress(const RegisterAccess& access) {
  state.PI_CART_ADDR_REG = access.value;
  Mirror(access, 0x04, access.value);
  // The source is taken here in the same way, before PI_WR_LEN_REG.
  state.dma.source = access.value;
}

// PI_RD_LEN_REG: an RDRAM-to-cartridge transfer of value + 1 bytes. Only
// the cartridge's SRAM takes one; it is done at once (32 KB at most) and
// its interrupt comes before the next instruction. Transfers to the ROM are
// not performed.
void WriteReadLength(const RegisterAccess& access) {
  state.PI_RD_LEN_REG = access.value;
  Mirror(access, 0x08, access.value);
  // The register holds the length minus one, so 0x7FFF asks for 32768 bytes. The interrupt is
  // raised only when CartSave accepts the cartridge address as SRAM's; any other address gets no
  // copy and no interrupt.
  if (CartSave::WriteSramFromRdram(state.PI_CART_ADDR_REG, state.PI_DRAM_ADDR_REG,
                                   access.value + 1)) {
    Log("@@@ Logging PI interrupt event @@@");
    MI::Raise(MI::Irq::PI);
  }
}

// PI_WR_LEN_REG: starts a cartridge-to-RDRAM transfer of value + 1 bytes.
void WriteWriteLength(const RegisterAccess& access) {
  state.PI_WR_LEN_REG = access.value;
  Mirror(access, 0x0C, access.value);
  // Byte count from the minus-one encoding: 0x1FFF gives 8192. Registering DmaStep as pass work is
  // what makes the loop carry the transfer out.
  state.dma.remaining = access.value + 1;
  state.dma.active = 1;
  Events::SetPassWork(DmaStep);
  // Busy is set and mirrored at once, so a status read right after the write sees the transfer
  // pending.
  state.PI_STATUS_REG |= kBusy;
  Mirror(access, kStatusOffset, state.PI_STATUS_REG);
}

// PI_STATUS_REG: bit 0 resets the interface, bit 1 acknowledges the interrupt.
void WriteStatus(const RegisterAccess& access) {
  if (access.value & 0x01) {
    Log("Resetting PIC");
    if (state.PI_STATUS_REG & kBusy) {
      // The transfer itself runs on and raises the interrupt again.
      Log("PIC was BUSY!  Generating PI interrupt");
      MI::Raise(MI::Irq::PI);
    }
    // Only the status word is cleared. state.dma and the pass work stay as they are, so DmaStep
    // still finishes the copy.
    state.PI_STATUS_REG = 0;
  }
  if (access.value & 0x02) {
    MI::Lower(MI::Irq::PI);
    Log("Clearing PI Interrupt");
  }
  // The mirror runs on every status write, including one with neither bit set.
  Mirror(access, kStatusOffset, state.PI_STATUS_REG);
}

using Mmio::ReadKind;
using Mmio::Variable;

// The BSD timing registers have no write effect; their values are only stored, saved and restored.
const Mmio::Register registers[] = {
    {"PI_DRAM_ADDR_REG", ReadKind::Live, Variable<&state, &State::PI_DRAM_ADDR_REG>, WriteDramAddress},
    {"PI_CART_ADDR_REG", ReadKind::Live, Variable<&state, &State::PI_CART_ADDR_REG>, WriteCartAddress},
    {"PI_RD_LEN_REG", ReadKind::Live, Variable<&state, &State::PI_RD_LEN_REG>, WriteReadLength},
    {"PI_WR_LEN_REG", ReadKind::Live, Variable<&state, &State::PI_WR_LEN_REG>, WriteWriteLength},
    {"PI_STATUS_REG", ReadKind::Live, Variable<&state, &State::PI_STATUS_REG>, WriteStatus},
    {"PI_BSD_DOM1_LAT_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM1_LAT_REG>, nullptr},
    {"PI_BSD_DOM1_PWD_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM1_PWD_REG>, nullptr},
    {"PI_BSD_DOM1_PGS_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM1_PGS_REG>, nullptr},
    {"PI_BSD_DOM1_RLS_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM1_RLS_REG>, nullptr},
    {"PI_BSD_DOM2_LAT_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM2_LAT_REG>, nullptr},
    {"PI_BSD_DOM2_PWD_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM2_PWD_REG>, nullptr},
    {"PI_BSD_DOM2_PGS_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM2_PGS_REG>, nullptr},
    {"PI_BSD_DOM2_RLS_REG", ReadKind::LogOnly, Variable<&state, &State::PI_BSD_DOM2_RLS_REG>, nullptr},
};

constexpr Mmio::RegisterBlock block = Mmio::Block(registers, /*byOffset=*/false);

}  // namespace

// Clearing the pass work stops a transfer that was pending at reset from running on.
void State::Reset() {
  *this = State{};
  Events::SetPassWork(nullptr);
}

void State::Serialize(StateVisitor& visitor) {
  visitor("PI_DRAM_ADDR_REG", PI_DRAM_ADDR_REG);
  visitor("PI_CART_ADDR_REG", PI_CART_ADDR_REG);
  visitor("PI_RD_LEN_REG", PI_RD_LEN_REG);
  visitor("PI_WR_LEN_REG", PI_WR_LEN_REG);
  visitor("PI_STATUS_REG", PI_STATUS_REG);
  visitor("PI_BSD_DOM1_LAT_REG", PI_BSD_DOM1_LAT_REG);
  visitor("PI_BSD_DOM1_PWD_REG", PI_BSD_DOM1_PWD_REG);
  visitor("PI_BSD_DOM1_PGS_REG", PI_BSD_DOM1_PGS_REG);
  visitor("PI_BSD_DOM1_RLS_REG", PI_BSD_DOM1_RLS_REG);
  visitor("PI_BSD_DOM2_LAT_REG", PI_BSD_DOM2_LAT_REG);
  visitor("PI_BSD_DOM2_PWD_REG", PI_BSD_DOM2_PWD_REG);
  visitor("PI_BSD_DOM2_PGS_REG", PI_BSD_DOM2_PGS_REG);
  visitor("PI_BSD_DOM2_RLS_REG", PI_BSD_DOM2_RLS_REG);
  visitor("dma.active", dma.active);
  visitor("dma.source", dma.source);
  visitor("dma.destination", dma.destination);
  visitor("dma.remaining", dma.remaining);
  visitor("dma.slice", dma.slice);
  // The pass work hook is not part of the saved data, so on load it is rebuilt from the loaded
  // dma.active.
  if (visitor.Loading()) Events::SetPassWork(dma.active ? DmaStep : nullptr);
}

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(block, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(block, access); }

void DmaStep() {
  PendingDma& dma = state.dma;
  // Example with remaining 0x10000: the first pass copies 0xA400 and leaves 0x5C00. The second
  // pass finds 0x5C00 below the slice size, copies it and completes. With an exact multiple such
  // as 0xA400, the first pass copies everything, and the next pass completes with a slice of 0.
  dma.slice = kSliceSize;
  if (dma.remaining < kSliceSize) {
    // The completion is queued for this very pass, so the interrupt comes
    // before the next instruction.
    dma.slice = dma.remaining;
    dma.active = 0;
    Events::SetPassWork(nullptr);
    state.PI_STATUS_REG &= ~kBusy;
    Log("@@@ Logging PI interrupt event @@@");
    MI::Raise(MI::Irq::PI);
  }
  // The copy runs after the completion branch, in the same pass. The final slice's bytes are
  // therefore in RDRAM before the next instruction, even though the interrupt is raised first.
  Memory::CopyBlock(dma.destination, dma.source, dma.slice);
  // Each slice, the empty final one included, is reported to the watchpoints with the program
  // counter at the time.
  Watchpoints::Transferred({"PI DMA", "PC", Machine::ProgramCounter()}, dma.destination,
                           dma.source, dma.slice);
  dma.source += dma.slice;
  dma.destination += dma.slice;
  dma.remaining -= dma.slice;
}

}  // namespace PI
