// The MIPS interface's interrupt lines: six devices share the processor's
// one MI interrupt. A chip raises its line through Raise(), which queues
// the line's event at the current count; when the event is due the line is
// delivered: the MI_INTR_REG bit is set and the processor takes the
// interrupt if its Status and MI_INTR_MASK_REG let it through, otherwise the
// line is buffered until a mask write lets it through. A chip acknowledges
// its line with Lower(), which clears the bit and a buffered delivery.
#pragma once

#include <cstdint>

#include "core/serialize.h"

namespace MI {

enum class Irq : uint8_t { SP = 0, SI = 1, AI = 2, VI = 3, PI = 4, DP = 5 };

// The line's bit in MI_INTR_REG and MI_INTR_MASK_REG.
inline constexpr uint32_t Bit(Irq irq) { return 1u << static_cast<int>(irq); }

}  // namespace MI

// MI_INTR_REG and MI_INTR_MASK_REG bits, by line.
namespace MiIntr {
inline constexpr uint32_t SP = MI::Bit(MI::Irq::SP);
inline constexpr uint32_t SI = MI::Bit(MI::Irq::SI);
inline constexpr uint32_t AI = MI::Bit(MI::Irq::AI);
inline constexpr uint32_t VI = MI::Bit(MI::Irq::VI);
inline constexpr uint32_t PI = MI::Bit(MI::Irq::PI);
inline constexpr uint32_t DP = MI::Bit(MI::Irq::DP);
}  // namespace MiIntr

namespace MI {

struct State {
  uint32_t MI_INIT_MODE_REG;
  uint32_t MI_VERSION_REG;
  uint32_t MI_INTR_REG;
  uint32_t MI_INTR_MASK_REG;
  // Lines delivered while masked, by MI_INTR_REG bit.
  uint32_t buffered;

  // Everything 0 but the version, 0x01010101.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

// Queues the line's delivery at the current count.
void Raise(Irq irq);
// Acknowledges the line: its MI_INTR_REG bit and a buffered delivery go.
void Lower(Irq irq);
// The line's event: the bit, and the interrupt or the buffering. Device
// lines arrive here from their events; the retrace delivers the VI line
// itself.
void Deliver(Irq irq);
// Re-queues every buffered line that the masks now let through, each once
// however often this is called before the delivery. Called after every
// write of Status and of MI_INTR_MASK_REG.
void PerformBufferedInterrupts();

// Installs the device lines' event handlers in the scheduler.
void InstallEventHandlers();

// What the lines need of the processor; the CPU fills it in.
struct Processor {
  // Status lets the MI interrupt (IP2) through.
  bool (*acceptsLine)() = nullptr;
  // Cause IP2 set and the interrupt exception taken (when Status allows).
  void (*takeInterrupt)() = nullptr;
  // The Count/Compare interrupt's own buffering, performed first.
  void (*performBufferedTimer)() = nullptr;
};
extern Processor processor;

}  // namespace MI
