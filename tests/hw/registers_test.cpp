#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/mmio_log.h"
#include "tests/hw/hw_fixture.h"

namespace {

TEST_F(HwTest, LiveRegistersReadTheirVariableLogOnlyOnesTheLastWrite) {
  struct Case {
    const char* name;
    uint32_t address;
    uint32_t written;
    uint32_t readBack;
  };
  const Case cases[] = {
      {"MI_VERSION_REG", 0xA4300004, 0, 0x01010101},
      {"MI_INTR_REG", 0xA4300008, 0xFFFFFFFF, 0},
      {"RDRAM_DEVICE_ID_REG", 0xA3F00004, 0x1234, 0x1234},
      {"DPC_STATUS_REG", 0xA410000C, 0x3C0, 0x3C0},
      {"SP_MEM_ADDR_REG", 0xA4040000, 0xA4000100, 0xA4000100},
      {"VI_INTR_REG", 0xA440000C, 0x200, 0x200},
      {"VI_ORIGIN_REG", 0xA4400004, 0x00100000, 0x00100000},
      {"PI_BSD_DOM1_LAT_REG", 0xA4600014, 0x40, 0x40},
      {"RI_MODE_REG", 0xA4700000, 0xE, 0xE},
      {"SI_PIF_ADDR_RD64B_REG", 0xA4800004, 0x1FC007C0, 0},
      {"SP_DMA_FULL_REG", 0xA4040014, 7, 7},
  };
  for (const Case& c : cases) {
    Write(c.address, c.written);
    EXPECT_EQ(Read(c.address), c.readBack) << c.name;
  }
  // What the machine acts on is the variable, masked where the register says.
  EXPECT_EQ(SP::state.SP_MEM_ADDR_REG, 0x04000100u);
  EXPECT_EQ(RI::state.RDRAM_DEVICE_ID_REG, 0u);

  // The semaphore: a read takes it without showing it, a write releases it.
  EXPECT_EQ(Read(0xA404001C), 0u);
  EXPECT_EQ(SP::state.SP_SEMAPHORE_REG, 1u);
  Write(0xA404001C, 0x55);
  EXPECT_EQ(SP::state.SP_SEMAPHORE_REG, 0u);
}

TEST_F(HwTest, SmallStoresReachTheRegisterThatHoldsThemUnlessTheBlockGoesByOffset) {
  // The SP block dispatches by word: a byte store to 0x11 is a status write
  // with the byte as its value (0x40: set single step).
  Memory::WriteByte(0xA4040011, 0x40);
  EXPECT_EQ(SP::state.SP_STATUS_REG & 0x20, 0x20u);
  // The MI block acts on exact word offsets only.
  Memory::WriteByte(0xA4300009, 0x0F);
  Memory::WriteByte(0xA430000D, 0xAA);
  EXPECT_EQ(MI::state.MI_INTR_MASK_REG, 0u);
  Memory::WriteByte(0xA430000C, 0xAA);  // sets the SP, SI, AI and VI masks
  EXPECT_EQ(MI::state.MI_INTR_MASK_REG, 0x0Fu);
}

TEST_F(HwTest, LogLinesAppendAcrossToggles) {
  StartLog("mmio_log");
  TestSupport::WriteFile(dir + "/mmio.log", {'o', 'l', 'd', '\n'});
  Write(0xA4600000, 0x12345678);
  debug.logMmio.store(false);
  Write(0xA4600004, 1);  // not logged
  debug.logMmio.store(true);
  cpu.PC = 0x80002000;
  Read(0xA4300004);
  Write(0xA3F00100, 0xABCD);  // the RDRAM register tail
  Memory::ReadWord(0xA5000508);  // the disk probe lies outside the window
  const std::vector<std::string> expected = {
      "old",
      "80001000: Write to PI_DRAM_ADDR_REG (12345678)",
      "80002000: Read from MI_VERSION_REG (01010101)",
      "80002000: Write to RDRAM UNKNOWN MEMORY (addr 03F00100) (0000ABCD)",
  };
  EXPECT_EQ(LogLines(), expected);
}

// Another user who can write the working directory must not be able to
// make the log append to a file of ours: a link in the log's place (or
// anything that is not a plain file) is refused, and the loss is said
// once, not once per line.
TEST_F(HwTest, TheLogIsNeverWrittenThroughALinkAndALossIsSaidOnce) {
  StartLog("mmio_links");
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e', '\n'};
  TestSupport::WriteFile(dir + "/victim.txt", mine);
  struct Case {
    const char* what;
    int (*make)();
  } cases[] = {
      {"a symbolic link", [] { return symlink("victim.txt", "mmio.log"); }},
      {"a hard link", [] { return link("victim.txt", "mmio.log"); }},
      {"a directory", [] { return mkdir("mmio.log", 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(), 0);
    ui.Clear();
    Mmio::ClearLostLines();
    Write(0xA4600000, 1);
    Write(0xA4600000, 2);
    EXPECT_EQ(TestSupport::ReadFile(dir + "/victim.txt"), mine);
    EXPECT_TRUE(Mmio::LostLines());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text.rfind("Unable to write mmio.log: ", 0), 0u)
        << ui.Messages()[0].text;
    std::filesystem::remove("mmio.log");
  }
  // With the way clear the lines go in again, without a word.
  ui.Clear();
  Mmio::ClearLostLines();
  Write(0xA4600000, 3);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"80001000: Write to PI_DRAM_ADDR_REG (00000003)"}));
  EXPECT_FALSE(Mmio::LostLines());
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(HwTest, MiMaskCommandsApplyInOrderAndLetBufferedLinesThrough) {
  StartLog("mi_mask");
  Write(0xA430000C, 0x0AAA);
  EXPECT_EQ(MI::state.MI_INTR_MASK_REG, 0x3Fu);
  Write(0xA430000C, 0x0555);
  EXPECT_EQ(MI::state.MI_INTR_MASK_REG, 0u);
  const std::vector<std::string> lines = LogLines();
  const std::vector<std::string> expected = {
      "80001000: Write to MI_INTR_MASK_REG (00000AAA)",
      "80001000: Write to Setting SP interrupt mask (00000000)",
      "80001000: Write to Setting SI interrupt mask (00000000)",
      "80001000: Write to Setting AI interrupt mask (00000000)",
      "80001000: Write to Setting VI interrupt mask (00000000)",
      "80001000: Write to Setting PI interrupt mask (00000000)",
      "80001000: Write to Setting DP interrupt mask (00000000)",
      "80001000: Write to MI_INTR_MASK_REG (00000555)",
      "80001000: Write to Clearing SP interrupt mask (00000000)",
      "80001000: Write to Clearing SI interrupt mask (00000000)",
      "80001000: Write to Clearing AI interrupt mask (00000000)",
      "80001000: Write to Clearing VI interrupt mask (00000000)",
      "80001000: Write to Clearing PI interrupt mask (00000000)",
      "80001000: Write to Clearing DP interrupt mask (00000000)",
  };
  EXPECT_EQ(lines, expected);

  // A line raised while masked is buffered; setting its mask bit delivers
  // it at once.
  cpu.COP0[Cop0Reg::Status] = StatusBit::IE | StatusBit::IM2;
  Events::count = 5000;
  Events::ScheduleEvent(Events::count, Events::Event::PiInterrupt);
  Events::DeliverNextEvent();
  EXPECT_TRUE(MI::state.buffered & MiIntr::PI);
  EXPECT_EQ(MI::state.MI_INTR_REG, 0u);
  Write(0xA430000C, 0x0200);
  ASSERT_NE(Events::EarliestEvent(), nullptr);
  EXPECT_EQ(Events::EarliestEvent()->event, Events::Event::PiInterrupt);
  EXPECT_EQ(Events::EarliestEvent()->time, 5000u);
  cpu.PC = 0x80003000;
  Events::DeliverNextEvent();
  EXPECT_EQ(MI::state.MI_INTR_REG, MiIntr::PI);
  EXPECT_FALSE(MI::state.buffered & MiIntr::PI);
  EXPECT_EQ(cpu.PC, 0x80000180u);
  EXPECT_EQ(cpu.COP0[Cop0Reg::EPC], 0x80003000u);
}

TEST_F(HwTest, MiModeBitsAndDpAcknowledge) {
  MI::state.MI_INTR_REG = 0x3F;
  Write(0xA4300000, 0x0800);
  EXPECT_EQ(MI::state.MI_INTR_REG, 0x1Fu) << "only the DP line is acknowledged";
  Write(0xA4300000, 0x2000 | 0x0100 | 0x0400);
  EXPECT_EQ(MI::state.MI_INIT_MODE_REG, 0x380u);
  Write(0xA4300000, 0x1000);
  EXPECT_EQ(MI::state.MI_INIT_MODE_REG, 0x180u);
  Write(0xA4300000, 0x0080 | 0x0100);  // clear then set: ends set
  EXPECT_EQ(MI::state.MI_INIT_MODE_REG & 0x80, 0x80u);
  EXPECT_EQ(Read(0xA4300000), MI::state.MI_INIT_MODE_REG);
}

}  // namespace
