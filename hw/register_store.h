// The interface register store: the value of every console interface
// register as the emulation acts on it, one variable per register, named as
// in the console's documentation and the register-access log. Each register
// also has a backing word in the flat memory space, which is what a CPU load
// returns; live registers copy their variable there before every read.
//
// The SP and DPC registers are shared with the RSP thread, which reads and
// writes them through its coprocessor 0 moves, so they are atomics.
#pragma once

#include <atomic>
#include <cstdint>

// A register variable that two threads touch. Reads and writes are atomic;
// the RSP's start, halt and break hand-overs order everything beyond a
// single register.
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

 private:
  std::atomic<uint32_t> value_{0};
};

struct RegisterStore {
  // RDRAM configuration (only ever logged)
  uint32_t RDRAM_CONFIG_REG = 0;  // also RDRAM_DEVICE_TYPE_REG
  uint32_t RDRAM_DEVICE_ID_REG = 0;
  uint32_t RDRAM_DELAY_REG = 0;
  uint32_t RDRAM_MODE_REG = 0;
  uint32_t RDRAM_REF_INTERVAL_REG = 0;
  uint32_t RDRAM_REF_ROW_REG = 0;
  uint32_t RDRAM_RAS_INTERVAL_REG = 0;
  uint32_t RDRAM_MIN_INTERVAL_REG = 0;
  uint32_t RDRAM_ADDR_SELECT_REG = 0;
  uint32_t RDRAM_DEVICE_MANUF_REG = 0;

  // SP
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

  // DPC
  SharedRegister DPC_START_REG;
  SharedRegister DPC_END_REG;
  SharedRegister DPC_CURRENT_REG;
  SharedRegister DPC_STATUS_REG;
  SharedRegister DPC_CLOCK_REG;
  SharedRegister DPC_BUFBUSY_REG;
  SharedRegister DPC_PIPEBUSY_REG;
  SharedRegister DPC_TMEM_REG;

  // DPS (only ever logged)
  uint32_t DPS_TBIST_REG = 0;
  uint32_t DPS_TEST_MODE_REG = 0;
  uint32_t DPS_BUFTEST_ADDR_REG = 0;
  uint32_t DPS_BUFTEST_DATA_REG = 0;

  // MI
  uint32_t MI_INIT_MODE_REG = 0;
  uint32_t MI_VERSION_REG = 0;
  uint32_t MI_INTR_REG = 0;
  uint32_t MI_INTR_MASK_REG = 0;

  // VI
  uint32_t VI_STATUS_REG = 0;
  uint32_t VI_ORIGIN_REG = 0;
  uint32_t VI_WIDTH_REG = 0;
  uint32_t VI_INTR_REG = 0;
  uint32_t VI_CURRENT_REG = 0;
  uint32_t VI_BURST_REG = 0;
  uint32_t VI_V_SYNC_REG = 0;
  uint32_t VI_H_SYNC_REG = 0;
  uint32_t VI_LEAP_REG = 0;
  uint32_t VI_H_START_REG = 0;
  uint32_t VI_V_START_REG = 0;
  uint32_t VI_V_BURST_REG = 0;
  uint32_t VI_X_SCALE_REG = 0;
  uint32_t VI_Y_SCALE_REG = 0;

  // AI (shared with the audio thread under the queue's two events)
  uint32_t AI_DRAM_ADDR_REG = 0;
  uint32_t AI_LEN_REG = 0;
  uint32_t AI_CONTROL_REG = 0;
  uint32_t AI_STATUS_REG = 0;
  uint32_t AI_DACRATE_REG = 0;
  uint32_t AI_BITRATE_REG = 0;

  // PI
  uint32_t PI_DRAM_ADDR_REG = 0;
  uint32_t PI_CART_ADDR_REG = 0;
  uint32_t PI_RD_LEN_REG = 0;
  uint32_t PI_WR_LEN_REG = 0;
  uint32_t PI_STATUS_REG = 0;
  uint32_t PI_BSD_DOM1_LAT_REG = 0;
  uint32_t PI_BSD_DOM1_PWD_REG = 0;
  uint32_t PI_BSD_DOM1_PGS_REG = 0;
  uint32_t PI_BSD_DOM1_RLS_REG = 0;
  uint32_t PI_BSD_DOM2_LAT_REG = 0;
  uint32_t PI_BSD_DOM2_PWD_REG = 0;
  uint32_t PI_BSD_DOM2_PGS_REG = 0;
  uint32_t PI_BSD_DOM2_RLS_REG = 0;

  // RI (only ever logged)
  uint32_t RI_MODE_REG = 0;
  uint32_t RI_CONFIG_REG = 0;
  uint32_t RI_CURRENT_LOAD_REG = 0;
  uint32_t RI_SELECT_REG = 0;
  uint32_t RI_REFRESH_REG = 0;  // also RI_COUNT_REG
  uint32_t RI_LATENCY_REG = 0;
  uint32_t RI_RERROR_REG = 0;
  uint32_t RI_WERROR_REG = 0;

  // SI
  uint32_t SI_DRAM_ADDR_REG = 0;
  uint32_t SI_PIF_ADDR_RD64B_REG = 0;
  uint32_t SI_PIF_ADDR_WR64B_REG = 0;
  uint32_t SI_STATUS_REG = 0;

  // The disk drive probe at 0x05000508 ("LEO(DD64)_NOT_EXIST_REG").
  uint32_t DD64_NOT_EXIST_REG = 0;
};

extern RegisterStore regs;

// MI_INTR_REG and MI_INTR_MASK_REG bits, one per interrupt line.
namespace MiIntr {
inline constexpr uint32_t SP = 0x01;
inline constexpr uint32_t SI = 0x02;
inline constexpr uint32_t AI = 0x04;
inline constexpr uint32_t VI = 0x08;
inline constexpr uint32_t PI = 0x10;
inline constexpr uint32_t DP = 0x20;
}  // namespace MiIntr

// Every register to 0, except MI_VERSION_REG (0x01010101) and the disk drive
// probe (1).
void ResetRegisterStore();
