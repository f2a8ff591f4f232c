/*
 * Installs the address ranges of the register blocks defined here (RDRAM, SP, SP PC, SP IBIST,
 * DPC, DPS and RI) next to the MI, VI, AI, PI and SI blocks. Each block is a table of Register
 * entries with a base address and a count, served by ReadRegister and WriteRegister through
 * BlockRead and BlockWrite, which are instantiated once per block. SP and DPC write effects
 * forward to the RSP's setters by slot. The remaining ranges log accesses, answer the disk drive
 * probe, or have handlers that do nothing.
 */
#include "hw/register_map.h"

#include <cstdio>

#include "hw/ai.h"
#include "hw/mi.h"
#include "hw/mmio_log.h"
#include "hw/pi.h"
#include "hw/registers.h"
#include "hw/si.h"
#include "hw/sp_dp.h"
#include "hw/vi.h"

namespace Hw {

namespace {

using Memory::RegisterAccess;

// The SP and DPC write effects are the RSP's coprocessor 0 setters.
template <int slot>
void SetSp(uint32_t value) {
  // The slot is the register's index among the SP and DPC registers counted together. SP registers
  // use their own index (0–4, 7), and DPC registers use their index plus 8, so DPC_START is 8,
  // DPC_END 9 and DPC_STATUS 11.
  SP::setters[slot](value);
}

// Builds an entry whose reads are only logged and whose writes have no effect.
constexpr Register LogOnly(const char* name, uint32_t (*value)()) {
  return {name, ReadKind::LogOnly, value, nullptr};
}

// RDRAM configuration registers: nothing uses them.
const Register rdramRegisters[] = {
    LogOnly("RDRAM_CONFIG_REG / RDRAM_DEVICE_TYPE_REG", Variable<&RegisterStore::RDRAM_CONFIG_REG>),
    LogOnly("RDRAM_DEVICE_ID_REG", Variable<&RegisterStore::RDRAM_DEVICE_ID_REG>),
    LogOnly("RDRAM_DELAY_REG", Variable<&RegisterStore::RDRAM_DELAY_REG>),
    LogOnly("RDRAM_MODE_REG", Variable<&RegisterStore::RDRAM_MODE_REG>),
    LogOnly("RDRAM_REF_INTERVAL_REG", Variable<&RegisterStore::RDRAM_REF_INTERVAL_REG>),
    LogOnly("RDRAM_REF_ROW_REG", Variable<&RegisterStore::RDRAM_REF_ROW_REG>),
    LogOnly("RDRAM_RAS_INTERVAL_REG", Variable<&RegisterStore::RDRAM_RAS_INTERVAL_REG>),
    LogOnly("RDRAM_MIN_INTERVAL_REG", Variable<&RegisterStore::RDRAM_MIN_INTERVAL_REG>),
    LogOnly("RDRAM_ADDR_SELECT_REG", Variable<&RegisterStore::RDRAM_ADDR_SELECT_REG>),
    LogOnly("RDRAM_DEVICE_MANUF_REG", Variable<&RegisterStore::RDRAM_DEVICE_MANUF_REG>),
};

// Eight entries, matching the count in spBlock and the 32 bytes of 0x04040000–0x0404001F.
const Register spRegisters[] = {
    {"SP_MEM_ADDR_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_MEM_ADDR_REG>, SetSp<0>},
    {"SP_DRAM_ADDR_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_DRAM_ADDR_REG>, SetSp<1>},
    {"SP_RD_LEN_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_RD_LEN_REG>, SetSp<2>},
    {"SP_WR_LEN_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_WR_LEN_REG>, SetSp<3>},
    {"SP_STATUS_REG", ReadKind::Live, Variable<&RegisterStore::SP_STATUS_REG>, SetSp<4>},
    LogOnly("SP_DMA_FULL_REG", Variable<&RegisterStore::SP_DMA_FULL_REG>),
    LogOnly("SP_DMA_BUSY_REG", Variable<&RegisterStore::SP_DMA_BUSY_REG>),
    // Reading the semaphore takes it; the CPU still sees its own last write.
    {"SP_SEMAPHORE_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_SEMAPHORE_REG>,
     SetSp<7>, [] { regs.SP_SEMAPHORE_REG = 1; }},
};

// SP_PC_REG and SP_IBIST_REG sit apart from the SP block, so each gets its own one-entry block.
// Their writes only store the value.
const Register spPcRegister[] = {
    {"SP_PC_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_PC_REG>,
     [](uint32_t value) { regs.SP_PC_REG = value; }},
};

const Register spIbistRegister[] = {
    {"SP_IBIST_REG", ReadKind::LogOnly, Variable<&RegisterStore::SP_IBIST_REG>,
     [](uint32_t value) { regs.SP_IBIST_REG = value; }},
};

// Eight entries, matching dpcBlock's count and its 0x20-byte range. The four writable ones forward
// to setter slots 8, 9 and 11.
const Register dpcRegisters[] = {
    {"DPC_START_REG", ReadKind::LogOnly, Variable<&RegisterStore::DPC_START_REG>, SetSp<8>},
    {"DPC_END_REG", ReadKind::LogOnly, Variable<&RegisterStore::DPC_END_REG>, SetSp<9>},
    LogOnly("DPC_CURRENT_REG", Variable<&RegisterStore::DPC_CURRENT_REG>),
    {"DPC_STATUS_REG", ReadKind::LogOnly, Variable<&RegisterStore::DPC_STATUS_REG>, SetSp<11>},
    LogOnly("DPC_CLOCK_REG", Variable<&RegisterStore::DPC_CLOCK_REG>),
    LogOnly("DPC_BUFBUSY_REG", Variable<&RegisterStore::DPC_BUFBUSY_REG>),
    LogOnly("DPC_PIPEBUSY_REG", Variable<&RegisterStore::DPC_PIPEBUSY_REG>),
    LogOnly("DPC_TMEM_REG", Variable<&RegisterStore::DPC_TMEM_REG>),
};

const Register dpsRegisters[] = {
    LogOnly("DPS_TBIST_REG", Variable<&RegisterStore::DPS_TBIST_REG>),
    LogOnly("DPS_TEST_MODE_REG", Variable<&RegisterStore::DPS_TEST_MODE_REG>),
    LogOnly("DPS_BUFTEST_ADDR_REG", Variable<&RegisterStore::DPS_BUFTEST_ADDR_REG>),
    LogOnly("DPS_BUFTEST_DATA_REG", Variable<&RegisterStore::DPS_BUFTEST_DATA_REG>),
};

const Register riRegisters[] = {
    LogOnly("RI_MODE_REG", Variable<&RegisterStore::RI_MODE_REG>),
    LogOnly("RI_CONFIG_REG", Variable<&RegisterStore::RI_CONFIG_REG>),
    LogOnly("RI_CURRENT_LOAD_REG", Variable<&RegisterStore::RI_CURRENT_LOAD_REG>),
    LogOnly("RI_SELECT_REG", Variable<&RegisterStore::RI_SELECT_REG>),
    LogOnly("RI_REFRESH_REG / RI_COUNT_REG", Variable<&RegisterStore::RI_REFRESH_REG>),
    LogOnly("RI_LATENCY_REG", Variable<&RegisterStore::RI_LATENCY_REG>),
    LogOnly("RI_RERROR_REG", Variable<&RegisterStore::RI_RERROR_REG>),
    LogOnly("RI_WERROR_REG", Variable<&RegisterStore::RI_WERROR_REG>),
};

// Each count must match its table's length and its range in AddRegisterRanges. For example, 10
// RDRAM registers of 4 bytes cover 0x03F00000–0x03F00027, which ends just before kRdramTailFirst.
const RegisterBlock rdramBlock = {0x03F00000, rdramRegisters, 10, false};
const RegisterBlock spBlock = {0x04040000, spRegisters, 8, false};
const RegisterBlock spPcBlock = {0x04080000, spPcRegister, 1, false};
const RegisterBlock spIbistBlock = {0x04080004, spIbistRegister, 1, false};
const RegisterBlock dpcBlock = {0x04100000, dpcRegisters, 8, false};
const RegisterBlock dpsBlock = {0x04200000, dpsRegisters, 4, true};
const RegisterBlock riBlock = {0x04700000, riRegisters, 8, false};

// Taking the block as a template argument gives each block a plain function of the RegisterHandler
// shape, with no state of its own.
template <const RegisterBlock& block>
void BlockRead(const RegisterAccess& access) {
  ReadRegister(block, access);
}

template <const RegisterBlock& block>
void BlockWrite(const RegisterAccess& access) {
  WriteRegister(block, access);
}

// Handler for ranges whose accesses have no side effect.
void Nothing(const RegisterAccess&) {}

// First address past the 10 RDRAM configuration registers, where the logged tail begins.
constexpr uint32_t kRdramTailFirst = 0x03F00028;

// The rest of the RDRAM register space: logged, otherwise plain memory.
void LogRdramTail(int direction, const RegisterAccess& access, uint32_t value) {
  char text[48];
  // access.offset is relative to the range start, so it is added back to get the full address:
  // offset 0x10 logs 03F00038. The 48-byte buffer fits the 36 characters of text.
  std::snprintf(text, sizeof text, "RDRAM UNKNOWN MEMORY (addr %08X)", access.offset + kRdramTailFirst);
  Mmio::LogMmioAccess(direction, text, value);
}

void ReadRdramTail(const RegisterAccess& access) { LogRdramTail(Mmio::Read, access, 0); }
void WriteRdramTail(const RegisterAccess& access) { LogRdramTail(Mmio::Write, access, access.value); }

// The disk drive probe at 0x05000508 tells a program there is no drive.
void ReadDiskProbe(const RegisterAccess& access) {
  // Only an access at the range's first byte is logged, and it reports regs.DD64_NOT_EXIST_REG.
  // Reads at offsets 1–3 are not logged.
  if (access.offset == 0) {
    Mmio::LogMmioAccess(Mmio::Read, "LEO(DD64)_NOT_EXIST_REG", regs.DD64_NOT_EXIST_REG);
  }
}

void Add(uint32_t first, uint32_t last, Memory::RegisterHandler read, Memory::RegisterHandler write) {
  // Every range is backed by the memory returned by Memory::Backing(first) and asks for zero fill.
  Memory::AddMemoryRange(Memory::Backing(first), first, last, read, write, /*zeroFill=*/true);
}

}  // namespace

void AddRegisterRanges() {
  Add(0x03F00000, 0x03F00027, BlockRead<rdramBlock>, BlockWrite<rdramBlock>);
  Add(0x04040000, 0x0404001F, BlockRead<spBlock>, BlockWrite<spBlock>);
  Add(0x04080000, 0x04080003, BlockRead<spPcBlock>, BlockWrite<spPcBlock>);
  Add(0x04080004, 0x04080007, BlockRead<spIbistBlock>, BlockWrite<spIbistBlock>);
  Add(0x04100000, 0x0410001F, BlockRead<dpcBlock>, BlockWrite<dpcBlock>);
  Add(0x04200000, 0x0420000F, BlockRead<dpsBlock>, BlockWrite<dpsBlock>);
  Add(0x04300000, 0x0430000F, BlockRead<MI::block>, BlockWrite<MI::block>);
  Add(0x04400000, 0x04400037, BlockRead<VI::block>, BlockWrite<VI::block>);
  Add(0x04500000, 0x04500017, BlockRead<AI::block>, BlockWrite<AI::block>);
  Add(0x04600000, 0x04600033, BlockRead<PI::block>, BlockWrite<PI::block>);
  Add(0x04700000, 0x0470001F, BlockRead<riBlock>, BlockWrite<riBlock>);
  Add(0x04800000, 0x0480001B, BlockRead<SI::block>, BlockWrite<SI::block>);
  // These two adjacent ranges, together with the two 4 KB ranges at 0x04000000 and 0x04001000, use
  // do-nothing handlers, so their accesses go to backing memory with no effect.
  Add(0x1FC00000, 0x1FC007BF, Nothing, Nothing);
  Add(0x1FC007C0, 0x1FC007FF, Nothing, Nothing);
  Add(0x05000508, 0x0500050B, ReadDiskProbe, Nothing);
  // The tail starts right after the configuration block and runs to 0x03FFFFFF, so the two RDRAM
  // ranges do not overlap.
  Add(kRdramTailFirst, 0x03FFFFFF, ReadRdramTail, WriteRdramTail);
  Add(0x04000000, 0x04000FFF, Nothing, Nothing);
  Add(0x04001000, 0x04001FFF, Nothing, Nothing);
}

}  // namespace Hw
