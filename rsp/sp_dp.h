// The SP and DP command registers: the state shared by the CPU (through
// the memory map) and the RSP (through its coprocessor 0 moves), and one
// setter per register in the RSP's order (0-7 SP, 8-15 DPC), shared by CPU
// stores (after their log line) and the RSP's MTC0.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/memory.h"
#include "core/serialize.h"

// A register that the CPU and the RSP both touch. Reads and writes are
// atomic, so the window thread may look at them at any time; the turns of
// the RSP order everything beyond a single register.
class SharedRegister {
 public:
  SharedRegister() = default;
  SharedRegister(const SharedRegister& other) : value_(other.value_.load()) {}
  SharedRegister& operator=(const SharedRegister& other) {
    value_.store(other.value_.load());
    return *this;
  }
  SharedRegister& operator=(uint32_t value) {
    value_.store(value);
    return *this;
  }
  operator uint32_t() const { return value_.load(); }
  SharedRegister& operator|=(uint32_t bits) {
    value_.fetch_or(bits);
    return *this;
  }
  SharedRegister& operator&=(uint32_t bits) {
    value_.fetch_and(bits);
    return *this;
  }
  // For the RSP's program counter, written once per RSP instruction: no
  // ordering is needed there, and a full fence per instruction costs.
  void StoreRelaxed(uint32_t value) { value_.store(value, std::memory_order_relaxed); }
  uint32_t LoadRelaxed() const { return value_.load(std::memory_order_relaxed); }
  std::atomic<uint32_t>& Atomic() { return value_; }

 private:
  std::atomic<uint32_t> value_{0};
};

namespace SP {

inline constexpr uint32_t kHalted = 0x0001;
inline constexpr uint32_t kBroke = 0x0002;
inline constexpr uint32_t kInterruptOnBreak = 0x0040;

struct State {
  SharedRegister SP_MEM_ADDR_REG;
  SharedRegister SP_DRAM_ADDR_REG;
  SharedRegister SP_RD_LEN_REG;
  SharedRegister SP_WR_LEN_REG;
  SharedRegister SP_STATUS_REG;
  SharedRegister SP_DMA_FULL_REG;
  SharedRegister SP_DMA_BUSY_REG;
  SharedRegister SP_SEMAPHORE_REG;
  SharedRegister SP_PC_REG;
  SharedRegister SP_IBIST_REG;

  // Everything 0 but the status: halted and broke.
  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

using Setter = void (*)(uint32_t value);
extern const Setter setters[16];
// The register an RSP MFC0 reads, by number (0-15).
SharedRegister& CoprocessorRegister(int number);

// The memory map's handlers: the SP registers, SP PC, SP IBIST.
void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);
void ReadPc(const Memory::RegisterAccess& access);
void WritePc(const Memory::RegisterAccess& access);
void ReadIbist(const Memory::RegisterAccess& access);
void WriteIbist(const Memory::RegisterAccess& access);

}  // namespace SP

namespace DP {

struct State {
  SharedRegister DPC_START_REG;
  SharedRegister DPC_END_REG;
  SharedRegister DPC_CURRENT_REG;
  SharedRegister DPC_STATUS_REG;
  SharedRegister DPC_CLOCK_REG;
  SharedRegister DPC_BUFBUSY_REG;
  SharedRegister DPC_PIPEBUSY_REG;
  SharedRegister DPC_TMEM_REG;
  // The span registers: only ever logged.
  uint32_t DPS_TBIST_REG;
  uint32_t DPS_TEST_MODE_REG;
  uint32_t DPS_BUFTEST_ADDR_REG;
  uint32_t DPS_BUFTEST_DATA_REG;

  void Reset();
  void Serialize(StateVisitor& visitor);
};

extern State state;

// The memory map's handlers: the command registers and the span registers.
void Read(const Memory::RegisterAccess& access);
void Write(const Memory::RegisterAccess& access);
void ReadSpan(const Memory::RegisterAccess& access);
void WriteSpan(const Memory::RegisterAccess& access);

}  // namespace DP
