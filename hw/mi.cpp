#include "hw/mi.h"

#include "core/interrupts.h"
#include "core/mmio_log.h"
#include "core/mmio_registers.h"

namespace MI {

namespace {

using Mmio::RegisterAccess;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

// A command bit: when set in the written value, the effect runs and its
// line is logged. Applied in table order, so a set after its clear wins.
struct Command {
  uint32_t bit;
  void (*apply)();
  const char* log;
};

// MI_INIT_MODE_REG
void WriteInitMode(const RegisterAccess& access) {
  static const Command commands[] = {
      {0x0080, [] { state.MI_INIT_MODE_REG &= ~0x80u; }, "Clearing init mode"},
      {0x0100, [] { state.MI_INIT_MODE_REG |= 0x80u; }, "Setting init mode"},
      {0x0200, [] { state.MI_INIT_MODE_REG &= ~0x100u; }, "Clearing ebus test mode"},
      {0x0400, [] { state.MI_INIT_MODE_REG |= 0x100u; }, "Setting ebus test mode"},
      {0x0800, [] { Lower(Irq::DP); }, "Clearing DP interrupt"},
      {0x1000, [] { state.MI_INIT_MODE_REG &= ~0x200u; }, "Clearing RDRAM reg mode"},
      {0x2000, [] { state.MI_INIT_MODE_REG |= 0x200u; }, "Setting RDRAM reg mode"},
  };
  for (const Command& command : commands) {
    if (!(access.value & command.bit)) continue;
    command.apply();
    Log(command.log);
  }
}

// MI_INTR_MASK_REG
void WriteIntrMask(const RegisterAccess& access) {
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
    if (access.value & (1u << (2 * line))) {
      state.MI_INTR_MASK_REG &= ~(1u << line);
      Log(logs[2 * line]);
    }
    if (access.value & (1u << (2 * line + 1))) {
      state.MI_INTR_MASK_REG |= 1u << line;
      Log(logs[2 * line + 1]);
    }
  }
  // Even a write that changed nothing lets buffered lines through.
  PerformBufferedInterrupts();
}

using Mmio::ReadKind;
using Mmio::Variable;

const Mmio::Register registers[] = {
    {"MI_INIT_MODE_REG", ReadKind::Live, Variable<&state, &State::MI_INIT_MODE_REG>, WriteInitMode},
    {"MI_VERSION_REG", ReadKind::Live, Variable<&state, &State::MI_VERSION_REG>, nullptr},
    {"MI_INTR_REG", ReadKind::Live, Variable<&state, &State::MI_INTR_REG>, nullptr},
    {"MI_INTR_MASK_REG", ReadKind::Live, Variable<&state, &State::MI_INTR_MASK_REG>, WriteIntrMask},
};

constexpr Mmio::RegisterBlock block = Mmio::Block(registers, /*byOffset=*/true);

}  // namespace

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(block, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(block, access); }

}  // namespace MI
