/*
 * Emulates the RDRAM configuration registers, the RI registers and the disk drive probe, none of
 * which has any effect beyond being logged. The RDRAM and RI blocks are tables of log-only entries
 * over fields of the shared state, and their Read and Write handlers pass each access to the
 * generic table code. Accesses to the rest of the RDRAM register space are logged with their
 * physical address and change nothing. The probe logs its value only when read at offset 0.
 */
#include "hw/ri.h"

#include <cstdio>

#include "core/mmio_log.h"
#include "core/mmio_registers.h"

namespace RI {

State state;

namespace {

using Mmio::ReadKind;
using Mmio::Variable;

// The null write effect means a write is only logged, and a LogOnly read returns whatever the CPU
// last wrote.
constexpr Mmio::Register LogOnly(const char* name, uint32_t (*value)()) {
  return {name, ReadKind::LogOnly, value, nullptr};
}

// Each entry's position is the register's word index in the block, so the order here must match
// the hardware layout.
const Mmio::Register rdramRegisters[] = {
    LogOnly("RDRAM_CONFIG_REG / RDRAM_DEVICE_TYPE_REG", Variable<&state, &State::RDRAM_CONFIG_REG>),
    LogOnly("RDRAM_DEVICE_ID_REG", Variable<&state, &State::RDRAM_DEVICE_ID_REG>),
    LogOnly("RDRAM_DELAY_REG", Variable<&state, &State::RDRAM_DELAY_REG>),
    LogOnly("RDRAM_MODE_REG", Variable<&state, &State::RDRAM_MODE_REG>),
    LogOnly("RDRAM_REF_INTERVAL_REG", Variable<&state, &State::RDRAM_REF_INTERVAL_REG>),
    LogOnly("RDRAM_REF_ROW_REG", Variable<&state, &State::RDRAM_REF_ROW_REG>),
    LogOnly("RDRAM_RAS_INTERVAL_REG", Variable<&state, &State::RDRAM_RAS_INTERVAL_REG>),
    LogOnly("RDRAM_MIN_INTERVAL_REG", Variable<&state, &State::RDRAM_MIN_INTERVAL_REG>),
    LogOnly("RDRAM_ADDR_SELECT_REG", Variable<&state, &State::RDRAM_ADDR_SELECT_REG>),
    LogOnly("RDRAM_DEVICE_MANUF_REG", Variable<&state, &State::RDRAM_DEVICE_MANUF_REG>),
};

const Mmio::Register riRegisters[] = {
    LogOnly("RI_MODE_REG", Variable<&state, &State::RI_MODE_REG>),
    LogOnly("RI_CONFIG_REG", Variable<&state, &State::RI_CONFIG_REG>),
    LogOnly("RI_CURRENT_LOAD_REG", Variable<&state, &State::RI_CURRENT_LOAD_REG>),
    LogOnly("RI_SELECT_REG", Variable<&state, &State::RI_SELECT_REG>),
    LogOnly("RI_REFRESH_REG / RI_COUNT_REG", Variable<&state, &State::RI_REFRESH_REG>),
    LogOnly("RI_LATENCY_REG", Variable<&state, &State::RI_LATENCY_REG>),
    LogOnly("RI_RERROR_REG", Variable<&state, &State::RI_RERROR_REG>),
    LogOnly("RI_WERROR_REG", Variable<&state, &State::RI_WERROR_REG>),
};

// Both tables are dense, with no holes, so neither block is built by offset.
constexpr Mmio::RegisterBlock rdramBlock = Mmio::Block(rdramRegisters, /*byOffset=*/false);
constexpr Mmio::RegisterBlock riBlock = Mmio::Block(riRegisters, /*byOffset=*/false);

void LogRdramTail(int direction, const Memory::RegisterAccess& access, uint32_t value) {
  // The block pointer minus the start of flat memory gives the block's address; for example, a
  // block 0x03F00000 bytes past base, accessed at offset 0x28, logs 03F00028.
  const auto physical = static_cast<uint32_t>(access.block - Memory::base) + access.offset;
  // The longest text is 27 fixed characters, 8 hex digits and ')' plus the terminator, which is 37
  // bytes, so it never truncates.
  char text[48];
  std::snprintf(text, sizeof text, "RDRAM UNKNOWN MEMORY (addr %08X)", physical);
  Mmio::LogMmioAccess(direction, text, value);
}

}  // namespace

// State has no member initialisers, so State{} zero-initialises every field; only the probe is
// then set to 1.
void State::Reset() {
  *this = State{};
  DD64_NOT_EXIST_REG = 1;
}

// RI_REFRESH_REG is visited under that single name, not the table's combined label.
void State::Serialize(StateVisitor& visitor) {
  visitor("RDRAM_CONFIG_REG", RDRAM_CONFIG_REG);
  visitor("RDRAM_DEVICE_ID_REG", RDRAM_DEVICE_ID_REG);
  visitor("RDRAM_DELAY_REG", RDRAM_DELAY_REG);
  visitor("RDRAM_MODE_REG", RDRAM_MODE_REG);
  visitor("RDRAM_REF_INTERVAL_REG", RDRAM_REF_INTERVAL_REG);
  visitor("RDRAM_REF_ROW_REG", RDRAM_REF_ROW_REG);
  visitor("RDRAM_RAS_INTERVAL_REG", RDRAM_RAS_INTERVAL_REG);
  visitor("RDRAM_MIN_INTERVAL_REG", RDRAM_MIN_INTERVAL_REG);
  visitor("RDRAM_ADDR_SELECT_REG", RDRAM_ADDR_SELECT_REG);
  visitor("RDRAM_DEVICE_MANUF_REG", RDRAM_DEVICE_MANUF_REG);
  visitor("RI_MODE_REG", RI_MODE_REG);
  visitor("RI_CONFIG_REG", RI_CONFIG_REG);
  visitor("RI_CURRENT_LOAD_REG", RI_CURRENT_LOAD_REG);
  visitor("RI_SELECT_REG", RI_SELECT_REG);
  visitor("RI_REFRESH_REG", RI_REFRESH_REG);
  visitor("RI_LATENCY_REG", RI_LATENCY_REG);
  visitor("RI_RERROR_REG", RI_RERROR_REG);
  visitor("RI_WERROR_REG", RI_WERROR_REG);
  visitor("DD64_NOT_EXIST_REG", DD64_NOT_EXIST_REG);
}

void ReadRdram(const Memory::RegisterAccess& access) { Mmio::ReadRegister(rdramBlock, access); }
void WriteRdram(const Memory::RegisterAccess& access) { Mmio::WriteRegister(rdramBlock, access); }

// A read of the tail logs 0 as its value and a write logs the written value; neither touches
// state.
void ReadRdramTail(const Memory::RegisterAccess& access) { LogRdramTail(Mmio::Read, access, 0); }
void WriteRdramTail(const Memory::RegisterAccess& access) {
  LogRdramTail(Mmio::Write, access, access.value);
}

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(riBlock, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(riBlock, access); }

// Other offsets in the probe's range are neither logged nor handled here.
void ReadDiskProbe(const Memory::RegisterAccess& access) {
  if (access.offset == 0) {
    Mmio::LogMmioAccess(Mmio::Read, "LEO(DD64)_NOT_EXIST_REG", state.DD64_NOT_EXIST_REG);
  }
}

}  // namespace RI
