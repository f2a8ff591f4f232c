/*
 * Drives the serial interface the way a game does: command slots are poked into RDRAM, DMA'd into
 * the PIF, and the answers are DMA'd back through the HwTest fixture's Read and Write. A
 * HeadlessControllers object is installed as the host's controller input for each test, so the
 * answers reflect what the test presses. The tests check where each control's bit lands and how
 * status reads, disabled channels, unrecognised slots and both stop forms are answered. They also
 * check that a transfer raises the SI interrupt, that a status write clears it, and that a whole
 * test ROM reads controller 1.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "machine/lifecycle.h"
#include "hw/si.h"
#include "input/controllers.h"
#include "tests/hw/hw_fixture.h"

namespace {

using Block = std::array<uint8_t, 64>;

// A block is eight slots of 8 bytes each, and a button read is answered in bytes 4 to 7 of its own
// slot, as the tests below check.
constexpr uint8_t kButtons[8] = {0xFF, 0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kStatus[8] = {0xFF, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
// A first byte of 0xFE ends the block, so no slot after it is answered.
constexpr uint8_t kEnd[8] = {0xFE, 0, 0, 0, 0, 0, 0, 0};
// The second stop form; every slot after it also goes unanswered.
constexpr uint8_t kStop[8] = {0, 0, 0, 0, 0, 0, 0, 1};

class PifTest : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    // Installed here and removed in TearDown, so no later test reads a pad that no longer exists.
    TestSupport::Host().Use(static_cast<ControllerInput*>(&pads));
  }
  void TearDown() override {
    TestSupport::Host().Use(static_cast<ControllerInput*>(nullptr));
    HwTest::TearDown();
  }

  // Writes a command block the way a game does (SI DMA from RDRAM), then
  // reads the answers back the same way.
  Block Exchange(const std::array<const uint8_t*, 8>& slots) {
    for (int slot = 0; slot < 8; ++slot) {
      for (int k = 0; k < 8; ++k) {
        // A null slot is written as eight zero bytes.
        const uint8_t byte = slots[slot] != nullptr ? slots[slot][k] : 0;
        Memory::PokeByte(0x80010000 + 8 * slot + k, byte);
      }
    }
    // The DRAM address must be set before the PIF write address, because writing the PIF address
    // starts the DMA. 0x00010000 is the physical address of the buffer written at 0x80010000.
    Write(0xA4800000, 0x00010000);
    Write(0xA4800010, 0x1FC007C0);
    // The read direction: answers go to physical 0x00020000, which is seen at 0x80020000.
    Write(0xA4800000, 0x00020000);
    Write(0xA4800004, 0x1FC007C0);
    Block answers;
    for (int i = 0; i < 64; ++i) answers[i] = static_cast<uint8_t>(Memory::PeekByte(0x80020000 + i));
    return answers;
  }

  HeadlessControllers pads;
};

TEST_F(PifTest, ButtonReadAnswersForControllerOneAndStopsAtTheEndMarker) {
  pads.SetPressed(0, Control::A, true);
  pads.SetPressed(0, Control::DRight, true);
  pads.SetStick(0, -83, 93);
  const Block a = Exchange({kButtons, kEnd, kButtons});
  // Slot 0 is answered in bytes 4 to 7: 0x81 is A (0x80) with DRight (0x01), then stick X and Y as
  // signed bytes. Bytes 0 to 3 stay zero, and slot 2, which comes after the end marker, stays all
  // zeros.
  const Block expected = {0, 0, 0, 0, 0x81, 0x00, static_cast<uint8_t>(-83), 93};
  EXPECT_EQ(a, expected) << "slot 1 ends the block: nothing after it is answered";

  // Every control reaches its bit.
  const std::pair<int, std::pair<int, int>> bits[] = {
      {Control::B, {4, 0x40}},     {Control::Z, {4, 0x20}},      {Control::Start, {4, 0x10}},
      {Control::DUp, {4, 0x08}},   {Control::DDown, {4, 0x04}},  {Control::DLeft, {4, 0x02}},
      {Control::L, {5, 0x20}},     {Control::R, {5, 0x10}},      {Control::CUp, {5, 0x08}},
      {Control::CDown, {5, 0x04}}, {Control::CLeft, {5, 0x02}},  {Control::CRight, {5, 0x01}},
  };
  for (const auto& [control, place] : bits) {
    HeadlessControllers one;
    one.SetPressed(0, control, true);
    // A fresh pad for each control, so only that one control is pressed.
    TestSupport::Host().Use(static_cast<ControllerInput*>(&one));
    const Block b = Exchange({kButtons});
    // Byte 5 is shifted into the high half, so L (0x20 in byte 5) expects 0x2000 and B (0x40 in
    // byte 4) expects 0x0040.
    EXPECT_EQ(b[4] | (b[5] << 8), place.first == 4 ? place.second : place.second << 8)
        << "control " << control;
  }
}

TEST_F(PifTest, StatusAndDisabledControllersAndUnrecognisedSlots) {
  pads.SetEnabled(1, false);
  // Slots map to channels by position; the null slot fills channel 3, so the button slot after it
  // is answered as channel 4, which has no controller.
  const Block a = Exchange({kStatus, kStatus, kButtons, nullptr, kButtons, kStatus, kEnd});
  // Byte 2 of an answer is 0x00 when a controller responds and 0x80 when none does.
  EXPECT_EQ(a[2], 0x00);
  EXPECT_EQ(a[5], 0x01) << "controller 1 plugged in";
  EXPECT_EQ(a[8 + 2], 0x80);
  EXPECT_EQ(a[8 + 5], 0x00) << "controller 2 unplugged";
  EXPECT_EQ(a[16 + 2], 0x80) << "buttons of an unplugged controller";
  EXPECT_EQ(a[32 + 2], 0x80) << "channel 4 has no controller";
  EXPECT_EQ(a[40 + 2], 0x80);
  EXPECT_EQ(a[40 + 5], 0x00);

  // The other stop form, and a slot without its padding byte, which is not
  // recognised.
  const uint8_t unpadded[8] = {0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Nothing is answered: the unpadded slot is not recognised, and kStop ends the block before the
  // status slot.
  const Block b = Exchange({unpadded, kStop, kStatus});
  EXPECT_EQ(b, Block{});
}

TEST_F(PifTest, TransfersRaiseTheSiLineAndAStatusWriteClearsIt) {
  StartLog("si");
  Exchange({kStatus, kEnd});
  // One transfer leaves the SI interrupt pending in the status register.
  EXPECT_EQ(Read(0xA4800018), SI::kInterruptPending);
  EXPECT_EQ(Events::PendingEventCount(), 2u);
  // PI is set alongside SI so the clear can be seen to drop only the SI bit.
  MI::state.MI_INTR_REG = MiIntr::SI | MiIntr::PI;
  // A write of any value to SI_STATUS_REG clears the interrupt; zero is used here.
  Write(0xA4800018, 0);
  EXPECT_EQ(Read(0xA4800018), 0u);
  EXPECT_EQ(MI::state.MI_INTR_REG, MiIntr::PI);
  const auto lines = LogLines();
  const std::vector<std::string> expected = {
      "80001000: Write to SI_DRAM_ADDR_REG (00010000)",
      "80001000: Write to SI_PIF_ADDR_WR64B_REG (1FC007C0)",
      "80001000: Write to SI: Initializing PIF command block (00000000)",
      "80001000: Write to SI_DRAM_ADDR_REG (00020000)",
      "80001000: Write to SI_PIF_ADDR_RD64B_REG (1FC007C0)",
      "80001000: Write to SI: Processing PIF command block (00000000)",
      "80001000: Write to %%% Retrieving controller 0 status (00000000)",
      "80001000: Read from SI_STATUS_REG (00001000)",
      "80001000: Write to SI_STATUS_REG (00000000)",
      "80001000: Write to Clearing SI interrupt (00000000)",
      "80001000: Read from SI_STATUS_REG (00000000)",
  };
  EXPECT_EQ(lines, expected);
}

// A whole program: PI DMA from the cartridge, PI and VI interrupts taken
// by its handler, and controller 1 read through the SI.
TEST(InterfacesProgram, DmaInterruptsAndControllerRead) {
  HeadlessControllers pads;
  pads.SetPressed(0, Control::Start, true);
  pads.SetPressed(0, Control::CLeft, true);
  pads.SetStick(0, 12, -7);
  TestSupport::Host().Use(static_cast<ControllerInput*>(&pads));
  ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("interfaces")));
  // Runs until the ROM stores 0xD0E at 0x80100000; its result words follow that address.
  ASSERT_TRUE(TestSupport::RunUntil([] { return Memory::PeekWord(0x80100000) == 0xD0E; }));
  TestSupport::Host().Use(static_cast<ControllerInput*>(nullptr));
  EXPECT_EQ(Memory::PeekWord(0x80100004), 0x600DD00Du) << "DMA'd data arrived";
  EXPECT_EQ(Memory::PeekWord(0x80100008), 1u) << "PI interrupts taken";
  EXPECT_GE(Memory::PeekWord(0x8010000C), 3u) << "VI interrupts taken";
  // The answer bytes read as one big-endian word: 0x10 is Start, 0x02 in the next byte is CLeft,
  // 0x0C is stick X 12, and 0xF9 is stick Y -7.
  EXPECT_EQ(Memory::PeekWord(0x80100010), 0x10020CF9u) << "buttons and stick of controller 1";
}

}  // namespace
