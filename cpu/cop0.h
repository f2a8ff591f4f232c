// Coprocessor 0 of the main processor: exception entry and return, the
// interrupt lines of the MI with their buffering, Count/Compare, the
// vertical retrace, and the COP0 and TLB instructions.
#pragma once

#include <atomic>
#include <cstdint>

namespace Cop0 {

// --- exceptions -------------------------------------------------------------

inline constexpr uint32_t kInterrupt = 0;
inline constexpr uint32_t kOverflow = 12;
inline constexpr uint32_t kTrap = 13;

void TakeException(uint32_t code);
void ArithmeticOverflow();
void TrapException();
void ReturnFromException();  // ERET

// --- COP0 and TLB instructions ---------------------------------------------

uint32_t ReadRegister(int number);             // MFC0
void WriteRegister(int number, uint32_t value);  // MTC0
void TlbRead();                                // TLBR
void TlbWriteIndexed();                        // TLBWI
void TlbProbe();                               // TLBP

// --- interrupt lines -----------------------------------------------------------

// Event handlers: each pops its event, then raises its line or, while the
// line is masked, marks it buffered.
void SpInterrupt();
void SiInterrupt();
void AiInterrupt();
void ViInterrupt();
void PiInterrupt();
void DpInterrupt();
void CompareInterrupt();

// Log, then queue the line's handler at the current count.
void SchedulePiInterrupt();
void ScheduleSpInterrupt();
void ScheduleDpInterrupt();

// Re-queues every buffered line that its masks now let through; called
// after every write of Status and of MI_INTR_MASK_REG.
void PerformBufferedInterrupts();
// After MTC0 Compare.
void CompareWritten();

// Lines raised while masked wait here until a mask write lets them through.
struct BufferedLines {
  bool sp, si, ai, vi, pi, dp, timer;
};
extern BufferedLines buffered;

// Counts per retrace.
inline constexpr uint64_t kRetracePeriod = 625000;
// Count at the most recent vertical retrace.
extern uint64_t lastRetraceCount;
// Retraces since the machine was last reset; read by the headless runner.
extern std::atomic<uint64_t> retraceCount;
// Called after every retrace on the emulation thread (headless runs stop
// after a given number of frames with it).
extern void (*retraceObserver)(uint64_t retraces);

// Reset values of the COP0 block and the buffered flags (machine reset).
void Reset();

}  // namespace Cop0
