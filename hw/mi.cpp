#include "hw/mi.h"

#include "cpu/cop0.h"
#include "hw/mmio_log.h"
#include "hw/register_store.h"

namespace MI {

namespace {

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

// A command bit: when set in the written value, the effect runs and its
// line is logged. Applied in table order, so a set after its clear wins.
struct Command {
  uint32_t bit;
  void (*apply)();
  const char* log;
};

// MI_INIT_MODE_REG
void WriteInitMode(uint32_t value) {
  static const Command commands[] = {
      {0x0080, [] { regs.MI_INIT_MODE_REG &= ~0x80u; }, "Clearing init mode"},
      {0x0100, [] { regs.MI_INIT_MODE_REG |= 0x80u; }, "Setting init mode"},
      {0x0200, [] { regs.MI_INIT_MODE_REG &= ~0x100u; }, "Clearing ebus test mode"},
      {0x0400, [] { regs.MI_INIT_MODE_REG |= 0x100u; }, "Setting ebus test mode"},
      {0x0800, [] { regs.MI_INTR_REG &= ~MiIntr::DP; }, "Clearing DP interrupt"},
      {0x1000, [] { regs.MI_INIT_MODE_REG &= ~0x200u; }, "Clearing RDRAM reg mode"},
      {0x2000, [] { regs.MI_INIT_MODE_REG |= 0x200u; }, "Setting RDRAM reg mode"},
  };
  for (const Command& command : commands) {
    if (!(value & command.bit)) continue;
    command.apply();
    Log(command.log);
  }
}

// MI_INTR_MASK_REG
void WriteIntrMask(uint32_t value) {
  static const char* const logs[12] = {
      "Clearing SP interrupt mask", "Setting SP interrupt mask",
      "Clearing SI interrupt mask", "Setting SI interrupt mask",
      "Clearing AI interrupt mask", "Setting AI interrupt mask",
      "Clearing VI interrupt mask", "Setting VI interrupt mask",
      "Clearing PI interrupt mask", "Setting PI interrupt mask",
      "Clearing DP interrupt mask", "Setting DP interrupt mask",
  };
  // Bit pairs: 2n clears line n, 2n + 1 sets it.
  for (uint32_t line = 0; line < 6; ++line) {
    if (value & (1u << (2 * line))) {
      regs.MI_INTR_MASK_REG &= ~(1u << line);
      Log(logs[2 * line]);
    }
    if (value & (1u << (2 * line + 1))) {
      regs.MI_INTR_MASK_REG |= 1u << line;
      Log(logs[2 * line + 1]);
    }
  }
  // Even a write that changed nothing lets buffered lines through.
  Cop0::PerformBufferedInterrupts();
}

const Hw::Register registers[] = {
    {"MI_INIT_MODE_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::MI_INIT_MODE_REG>, WriteInitMode},
    {"MI_VERSION_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::MI_VERSION_REG>, nullptr},
    {"MI_INTR_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::MI_INTR_REG>, nullptr},
    {"MI_INTR_MASK_REG", Hw::ReadKind::Live, Hw::Variable<&RegisterStore::MI_INTR_MASK_REG>, WriteIntrMask},
};

}  // namespace

const Hw::RegisterBlock block = {0x04300000, registers, 4, /*byOffset=*/true};

}  // namespace MI
