#include <filesystem>
#include <string>

#include "machine/lifecycle.h"
#include "tests/rsp/rsp_fixture.h"

namespace {

using namespace RspAsm;

constexpr uint32_t kSpMemAddr = 0xA4040000;
constexpr uint32_t kSpDramAddr = 0xA4040004;
constexpr uint32_t kSpRdLen = 0xA4040008;
constexpr uint32_t kSpWrLen = 0xA404000C;
constexpr uint32_t kSpStatus = 0xA4040010;
constexpr uint32_t kSpDmaFull = 0xA4040014;
constexpr uint32_t kSpSemaphore = 0xA404001C;
constexpr uint32_t kSpPc = 0xA4080000;
constexpr uint32_t kDpcStart = 0xA4100000;
constexpr uint32_t kDpcStatus = 0xA410000C;

// The CPU's view: stores and loads through the register window, on the
// emulation thread (the test's thread stands in for it).
class SpDpTest : public RspFixture {
 protected:
  Machine::EmulationThreadScope emulationThread;
};

TEST_F(SpDpTest, StatusCommandBitsApplyInOrderClearBeforeSetExceptSignal7) {
  struct Case {
    uint32_t before, written, after;
  } const cases[] = {
      {0x1803, 0x00020000, 0x1003},  // clear signal 4 and nothing else
      {0x0003, 0x00400000, 0x2003},  // set signal 6
      {0x0003, 0x01800000, 0x0003},  // set and clear signal 7: ends clear
      {0x0003, 0x01000000, 0x4003},
      {0x0003, 0x00000600, 0x0083},  // clear and set signal 0: ends set
      {0x0003, 0x00000018, 0x0043},  // the interrupt pair acts on 0x40 too
      {0x0043, 0x00000080, 0x0003},
      {0x0003, 0x00000060, 0x0023},  // single step
      {0x0003, 0x00000004, 0x0001},  // halt stays: no start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    SP::state.SP_STATUS_REG = c.before;
    Memory::WriteWord(kSpStatus, c.written);
    EXPECT_EQ(Memory::ReadWord(kSpStatus), c.after);
    EXPECT_FALSE(Rsp::Running());
  }
}

TEST_F(SpDpTest, ClearHaltAndBrokeStartsAtSpPcAndSetHaltStopsARunningRsp) {
  Load({kBreak}, 0x10);
  Memory::WriteWord(kSpPc, 0x04001010);
  Memory::WriteWord(kSpStatus, 0x5);
  Rsp::Halt();  // waits for the thread to be idle; the BREAK already stopped it
  EXPECT_EQ(SP::state.SP_PC_REG, 0x04001014u);
  EXPECT_EQ(Memory::ReadWord(kSpStatus), 3u);

  // An endless loop: only a halt stops it.
  Load({Beq(0, 0, -1), kNop}, 0x20);
  Memory::WriteWord(kSpPc, 0x04001020);
  Memory::WriteWord(kSpStatus, 0x5);
  EXPECT_TRUE(Rsp::Running());
  Memory::WriteWord(kSpStatus, 0x1);  // clear halt while running: nothing
  EXPECT_TRUE(Rsp::Running());
  Memory::WriteWord(kSpStatus, 0x2);
  EXPECT_FALSE(Rsp::Running());
  EXPECT_EQ(Memory::ReadWord(kSpStatus), 3u);
  const uint32_t pc = SP::state.SP_PC_REG;
  EXPECT_TRUE(pc == 0x04001020u || pc == 0x04001024u) << std::hex << pc;
}

TEST_F(SpDpTest, DmaOf1FFFFillsDmemAndImemAtOnceAndWritesBack) {
  for (uint32_t i = 0; i < 0x2000; i += 4)
    Memory::PokeWord(0x10000 + i, 0xA5000000 ^ (i * 0x10001));
  Memory::WriteWord(kSpMemAddr, 0x04000000);
  Memory::WriteWord(kSpDramAddr, 0x10000);
  Memory::WriteWord(kSpRdLen, 0x1FFF);
  for (uint32_t i = 0; i < 0x2000; i += 4) {
    ASSERT_EQ(Memory::PeekWord(0x04000000 + i), Memory::PeekWord(0x10000 + i)) << i;
  }
  Memory::PokeWord(0x04001FFC, 0x12345678);
  Memory::WriteWord(kSpMemAddr, 0x04001000);
  Memory::WriteWord(kSpDramAddr, 0x30000);
  Memory::WriteWord(kSpWrLen, 0xFFF);
  EXPECT_EQ(Memory::PeekWord(0x30FFC), 0x12345678u);
  EXPECT_EQ(Memory::PeekWord(0x30000), Memory::PeekWord(0x11000));
}

TEST_F(SpDpTest, AddressRegistersAreMaskedWhileTheCpuReadsBackWhatItWrote) {
  Memory::WriteWord(kSpMemAddr, 0x04001234);
  EXPECT_EQ(SP::state.SP_MEM_ADDR_REG, 0x04001234u);
  Memory::WriteWord(kSpMemAddr, 0xA4000100);
  EXPECT_EQ(SP::state.SP_MEM_ADDR_REG, 0x04000100u);
  EXPECT_EQ(Memory::ReadWord(kSpMemAddr), 0xA4000100u);
  Memory::WriteWord(kDpcStart, 0xA4002123);
  EXPECT_EQ(DP::state.DPC_START_REG, 0x04000123u);
  EXPECT_EQ(Memory::ReadWord(kDpcStart), 0xA4002123u);
  Memory::WriteWord(kSpDmaFull, 0x77);
  EXPECT_EQ(SP::state.SP_DMA_FULL_REG, 0u);
  EXPECT_EQ(Memory::ReadWord(kSpDmaFull), 0x77u);
}

TEST_F(SpDpTest, SemaphoreReadTakesItAndAnyWriteReleasesIt) {
  EXPECT_EQ(Memory::ReadWord(kSpSemaphore), 0u);
  EXPECT_EQ(SP::state.SP_SEMAPHORE_REG, 1u);
  EXPECT_EQ(Memory::ReadWord(kSpSemaphore), 0u) << "the backing word is not refreshed";
  Memory::WriteWord(kSpSemaphore, 0xFFFFFFFF);
  EXPECT_EQ(SP::state.SP_SEMAPHORE_REG, 0u);
}

TEST_F(SpDpTest, DpcStatusCommandsAndTheirLogLines) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(TestSupport::TempDir("dpc_status"));
  debug.logMmio.store(true);
  DP::state.DPC_CLOCK_REG = 1;
  DP::state.DPC_BUFBUSY_REG = 2;
  DP::state.DPC_PIPEBUSY_REG = 3;
  DP::state.DPC_TMEM_REG = 4;
  Memory::WriteWord(kDpcStatus, 0x3C0);
  Memory::WriteWord(kDpcStatus, 0x03);  // clear, then set: xbus ends set
  debug.logMmio.store(false);
  EXPECT_EQ(DP::state.DPC_CLOCK_REG, 0u);
  EXPECT_EQ(DP::state.DPC_BUFBUSY_REG, 0u);
  EXPECT_EQ(DP::state.DPC_PIPEBUSY_REG, 0u);
  EXPECT_EQ(DP::state.DPC_TMEM_REG, 0u);
  EXPECT_EQ(DP::state.DPC_STATUS_REG, 1u);
  const auto log = TestSupport::ReadFile("mmio.log");
  const std::string text(log.begin(), log.end());
  std::filesystem::current_path(previous);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 8u) << text;
  for (const char* line : {"Clearing TMEM counter", "Clearing pipe busy counter",
                           "Clearing buf busy (command?) counter", "Clearing clock counter",
                           "Clearing xbus dmem dma", "Setting xbus dmem dma"}) {
    EXPECT_NE(text.find(std::string("Write to ") + line + " (00000000)"), std::string::npos)
        << line;
  }
  EXPECT_LT(text.find("Clearing TMEM"), text.find("Clearing clock"));
}

// The CPU and the RSP take turns: while a long task runs on, the CPU's own
// display-list writes and register reads never meet the RSP's (a data race
// the thread sanitizer would report), and the task goes on in the next
// turn.
TEST_F(SpDpTest, TheCpuAndTheRspNeverDrawAtOnce) {
  Rdp::dumpEnabled.store(false);
  Memory::PokeWord(kDmem + 0x800, 0xF7000000);  // Set Fill Color
  Memory::PokeWord(kDmem + 0x804, 0x11111111);
  Load({
      Addiu(1, 0, 0x800), Mtc0(1, 8),  // DPC_START_REG
      Addiu(2, 0, 0x808),
      Mtc0(2, 9),        // 0x0C: DPC_END_REG, over and over
      Beq(0, 0, -2),     // 0x10
      kNop,
  });
  Memory::WriteWord(kSpPc, kImem);
  Memory::WriteWord(kSpStatus, 0x5);
  ASSERT_TRUE(Rsp::Running()) << "the task runs on after its first turn";
  ASSERT_TRUE(Events::IsQueued(Events::Event::RspTurn));
  for (int turn = 0; turn < 20; ++turn) {
    // The CPU's turn: it writes the same display processor's registers.
    Memory::WriteWord(kDpcStart, 0x800);
    Memory::WriteWord(kDpcStart + 4, 0x808);
    EXPECT_EQ(DP::state.DPC_CURRENT_REG, 0x04000808u);
    // The RSP's next turn.
    Events::count = Events::TimeOf(Events::Event::RspTurn);
    Events::DeliverNextEvent();
    ASSERT_TRUE(Rsp::Running());
  }
  Memory::WriteWord(kSpStatus, 0x2);
  EXPECT_FALSE(Rsp::Running());
  EXPECT_FALSE(Events::IsQueued(Events::Event::RspTurn));
  Rdp::dumpEnabled.store(true);
}

TEST_F(SpDpTest, ClearInterruptCommandAlsoAcknowledgesTheSpLine) {
  MI::state.MI_INTR_REG = MiIntr::SP | MiIntr::VI;
  MI::state.buffered = MiIntr::SP;
  Memory::WriteWord(kSpStatus, 0x08);
  EXPECT_EQ(MI::state.MI_INTR_REG, MiIntr::VI);
  EXPECT_EQ(MI::state.buffered, 0u);

  // The RSP's own MTC0 posts the acknowledgement to the emulation thread.
  MI::state.MI_INTR_REG = MiIntr::SP;
  Load({Addiu(1, 0, 0x08), Mtc0(1, 4), kBreak});
  ASSERT_TRUE(Run());
  EXPECT_EQ(MI::state.MI_INTR_REG, 0u);
}

}  // namespace
