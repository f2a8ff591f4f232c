/*
 * Routes the console's six interrupt lines through the MI registers: Raise schedules a line's
 * event at the current count, and that event's handler pops it and delivers the line. Delivery
 * sets the line's bit in MI_INTR_REG and calls the processor's takeInterrupt when the processor
 * accepts a line and the mask lets it through; otherwise the bit is kept in buffered.
 * PerformBufferedInterrupts later schedules the event again for each buffered line the mask now
 * allows. The processor's hooks are optional function pointers, and a null acceptsLine counts as
 * refusing every line.
 */
#include "core/interrupts.h"

#include "core/mmio_log.h"
#include "core/scheduler.h"

namespace MI {

State state;
Processor processor;

namespace {

struct Line {
  Events::Event event;
  const char* raised;
  const char* buffering;
  const char* performing;
};

// By Irq.
constexpr Line kLines[] = {
    {Events::Event::SpInterrupt, "*** Signal Processor Interrupt",
     "@@@ Buffering Signal Processor interrupt @@@",
     "@@@ Performing previously buffered Signal Processor interrupt @@@"},
    {Events::Event::SiInterrupt, "*** Serial Interface Interrupt",
     "@@@ Buffering serial interrupt @@@", "@@@ Performing previously buffered serial interrupt @@@"},
    {Events::Event::AiInterrupt, "*** Audio Interface Interrupt", "@@@ Buffering audio interrupt @@@",
     "@@@ Performing previously buffered audio interrupt @@@"},
    {Events::Event::ViInterrupt, "*** Vertical Retrace Interrupt",
     "@@@ Buffering vertical retrace interrupt @@@", "@@@ Performing previously buffered vrt @@@"},
    {Events::Event::PiInterrupt, "*** Peripherial Interface Interrupt",
     "@@@ Buffering peripherial interrupt @@@",
     "@@@ Performing previously buffered peripherial interrupt @@@"},
    {Events::Event::DpInterrupt, "*** Display Processor Interrupt",
     "@@@ Buffering Display Processor interrupt @@@",
     "@@@ Performing previously buffered Display Processor interrupt @@@"},
};

// Indexes kLines by the Irq's numeric value, so the table's rows must stay in the enum's order.
const Line& LineOf(Irq irq) { return kLines[static_cast<int>(irq)]; }

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

template <Irq irq>
void LineEvent() {
  Events::PopEvent();
  Deliver(irq);
}

}  // namespace

void InstallEventHandlers() {
  // The retrace delivers the VI line itself; its event is the VI's.
  Events::SetHandler(Events::Event::SpInterrupt, LineEvent<Irq::SP>);
  Events::SetHandler(Events::Event::SiInterrupt, LineEvent<Irq::SI>);
  Events::SetHandler(Events::Event::AiInterrupt, LineEvent<Irq::AI>);
  Events::SetHandler(Events::Event::PiInterrupt, LineEvent<Irq::PI>);
  Events::SetHandler(Events::Event::DpInterrupt, LineEvent<Irq::DP>);
}

void State::Reset() {
  *this = State{};
  MI_VERSION_REG = 0x01010101;
}

void State::Serialize(StateVisitor& visitor) {
  visitor("MI_INIT_MODE_REG", MI_INIT_MODE_REG);
  visitor("MI_VERSION_REG", MI_VERSION_REG);
  visitor("MI_INTR_REG", MI_INTR_REG);
  visitor("MI_INTR_MASK_REG", MI_INTR_MASK_REG);
  // Buffered lines are saved with the registers, so a line waiting when the state was saved is
  // still waiting after it is loaded.
  visitor("buffered", buffered);
}

// Only schedules the event at the current count; the line reaches MI_INTR_REG when the event queue
// runs its handler.
void Raise(Irq irq) { Events::ScheduleEvent(Events::count, LineOf(irq).event); }

// Clears the line both where the processor sees it and where it waits, so a buffered copy cannot
// be performed after it was lowered.
void Lower(Irq irq) {
  state.MI_INTR_REG &= ~Bit(irq);
  state.buffered &= ~Bit(irq);
}

void Deliver(Irq irq) {
  const Line& line = LineOf(irq);
  const bool enabled = processor.acceptsLine != nullptr && processor.acceptsLine() &&
                       (state.MI_INTR_MASK_REG & Bit(irq)) != 0;
  if (enabled) {
    state.buffered &= ~Bit(irq);
    Log(line.raised);
    state.MI_INTR_REG |= Bit(irq);
    if (processor.takeInterrupt != nullptr) processor.takeInterrupt();
  } else {
    state.buffered |= Bit(irq);
    Log(line.buffering);
  }
}

void PerformBufferedInterrupts() {
  if (processor.performBufferedTimer != nullptr) processor.performBufferedTimer();
  if (processor.acceptsLine == nullptr || !processor.acceptsLine()) return;
  // The retrace first: its period restarts from the delivery of the
  // buffered one. The rest in the console's order.
  static constexpr Irq kOrder[] = {Irq::VI, Irq::SI, Irq::PI, Irq::AI, Irq::SP, Irq::DP};
  for (const Irq irq : kOrder) {
    if (!(state.buffered & Bit(irq)) || !(state.MI_INTR_MASK_REG & Bit(irq))) continue;
    // The delivery decides again whether the line gets through; until then
    // it is no longer waiting, so a second mask write does not queue it
    // twice.
    state.buffered &= ~Bit(irq);
    Log(LineOf(irq).performing);
    // Drops any VI event still pending so the retrace is delivered once, counting its period from
    // this delivery.
    if (irq == Irq::VI) Events::CancelEvent(Events::Event::ViInterrupt);
    Events::ScheduleEvent(Events::count, LineOf(irq).event);
  }
}

}  // namespace MI
