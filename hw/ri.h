// The RDRAM interface and the memory chips' configuration registers, which
// programs set up at boot and nothing here uses (their accesses are only
// logged), and the disk drive probe that tells a program there is no drive.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/serialize.h"

namespace RI {

struct State {
  // RDRAM configuration
  uint32_t RDRAM_CONFIG_REG;  // also RDRAM_DEVICE_TYPE_REG
  uint32_t RDRAM_DEVICE_ID_REG;
  uint32_t RDRAM_DELAY_REG;
  uint32_t RDRAM_MODE_REG;
  uint32_t RDRAM_REF_INTERVAL_REG;
  uint32_t RDRAM_REF_ROW_REG;
  uint32_t RDRAM_RAS_INTERVAL_REG;
  uint32_t RDRAM_MIN_INTERVAL_REG;
  uint32_t RDRAM_ADDR_SELECT_REG;
  uint32_t RDRAM_DEVICE_MANUF_REG;
  // RI
  uint32_t RI_MODE_REG;
  uint32_t RI_CONFIG_REG;
  uint32_t RI_CURRENT_LOAD_REG;
  uint32_t RI_SELECT_REG;
  uint32_t RI_REFRESH_REG;  // also RI_COUNT_REG
  uint32_t RI_LATENCY_REG;
  uint32_t RI_RERROR_REG;
  uint32_t RI_WERROR_REG;
  // The disk drive probe at 0x05000508 ("LEO(DD64)_NOT_EXIST_REG").
  uint32_t DD64_NOT_EXIST_REG;

  // Everything 0 but the probe, 1.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

// The RDRAM configuration block, the rest of the RDRAM register space (any
// access logged with its address, otherwise plain memory), the RI block and
// the disk drive probe.
void ReadRdram(const Memory::RegisterAccess& access);
void WriteRdram(const Memory::RegisterAccess& access);
void ReadRdramTail(const Memory::RegisterAccess& access);
void WriteRdramTail(const Memory::RegisterAccess& access);
void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);
void ReadDiskProbe(const Memory::RegisterAccess& access);

}  // namespace RI
