// The cartridge's save memory: EEPROM through the PIF's channel 4, SRAM
// through the PI, and their files.
#include "hw/cart_save.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "core/run_control.h"
#include "hw/si.h"
#include "hw/vi.h"
#include "machine/lifecycle.h"
#include "platform/files.h"
#include "rsp/rdp.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kBlock = 0x00300000;  // RDRAM, where the PIF blocks go
constexpr uint32_t kResults = 0x00100000;

class CartSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::SetUi(&ui);
    data = TestSupport::TempDir("cart_save");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    CartSave::Attach("", CartSave::Media{});
    TestSupport::SetUi(nullptr);
  }

  // A machine with its registers mapped and nothing running.
  void MapRegisters() {
    TestSupport::FreshMemory();
    Memory::AddRegisterRanges();
    Machine::ResetChips();
  }

  // Sends a PIF block (console bytes; the rest zero and byte 63 the PIF's
  // "run" bit) and returns the 64 bytes the game reads back.
  std::vector<uint8_t> Exchange(const std::vector<uint8_t>& command) {
    for (uint32_t i = 0; i < 64; ++i) {
      Memory::PokeByte(kBlock + i, i < command.size() ? command[i] : i == 63 ? 1 : 0);
    }
    Memory::WriteWord(0xA4800000, kBlock);  // SI_DRAM_ADDR_REG
    Memory::WriteWord(0xA4800010, 0);       // SI_PIF_ADDR_WR64B_REG
    Memory::WriteWord(0xA4800004, 0);       // SI_PIF_ADDR_RD64B_REG
    std::vector<uint8_t> answer(64);
    for (uint32_t i = 0; i < 64; ++i) answer[i] = static_cast<uint8_t>(Memory::PeekByte(kBlock + i));
    return answer;
  }

  // libultra's forms: four skipped channels, then the EEPROM's frame.
  std::vector<uint8_t> Status() { return Exchange({0, 0, 0, 0, 0xFF, 1, 3, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}); }
  std::vector<uint8_t> ReadBlock(uint8_t block) {
    std::vector<uint8_t> command = {0, 0, 0, 0, 2, 8, 0x04, block};
    command.resize(16, 0xFF);
    command.push_back(0xFE);
    const std::vector<uint8_t> answer = Exchange(command);
    return std::vector<uint8_t>(answer.begin() + 8, answer.begin() + 16);
  }
  uint8_t WriteBlock(uint8_t block, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> command = {0, 0, 0, 0, 10, 1, 0x05, block};
    command.insert(command.end(), bytes.begin(), bytes.end());
    command.push_back(0xFF);
    command.push_back(0xFE);
    return Exchange(command)[16];
  }

  HeadlessUserInterface ui{false};
  Machine::EmulationThreadScope emulationThread;
  std::string data;
};

TEST_F(CartSaveTest, TheEepromAnswersItsStatusByItsSize) {
  struct Case {
    CartSave::Media media;
    uint8_t receiveByte;  // the frame's receive size as answered
    uint8_t type;
  };
  const Case cases[] = {
      {{false, CartSave::kEeprom4k}, 0x03, 0x80},
      {{false, CartSave::kEeprom16k}, 0x03, 0xC0},
      {{true, 0}, 0x83, 0x00},  // no EEPROM: no response
  };
  for (const Case& c : cases) {
    MapRegisters();
    CartSave::Attach(data + "/game.z64", c.media);
    const std::vector<uint8_t> answer = Status();
    EXPECT_EQ(answer[5], 0x01);
    EXPECT_EQ(answer[6], c.receiveByte);
    EXPECT_EQ(answer[7], 0x00) << "the command byte stays";
    EXPECT_EQ(answer[8], 0x00);
    EXPECT_EQ(answer[9], c.type);
    EXPECT_EQ(answer[10], 0x00);
  }
}

// What the game writes it reads back, the file holds it after a flush, and
// the next load of the cartridge brings it back.
TEST_F(CartSaveTest, EepromBlocksRoundTripThroughThePifAndItsFile) {
  MapRegisters();
  CartSave::Attach(data + "/roms/Game (U).z64", {false, CartSave::kEeprom4k});
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 0xA5, 0x5A, 0xFE, 0x00};
  EXPECT_EQ(WriteBlock(7, bytes), 0x00) << "not busy";
  EXPECT_EQ(ReadBlock(7), bytes);
  EXPECT_EQ(ReadBlock(6), std::vector<uint8_t>(8, 0xFF)) << "fresh EEPROM";
  // A 4 Kbit part has 64 blocks: block 100 is not there.
  WriteBlock(100, bytes);
  EXPECT_EQ(ReadBlock(100), std::vector<uint8_t>(8, 0x00));

  const std::string path = CartSave::SaveDirectory() + "/Game (U).eep";
  EXPECT_EQ(CartSave::EepromPath(), path);
  EXPECT_FALSE(Files::Exists(path)) << "written once the game is quiet, not at once";
  ASSERT_TRUE(CartSave::Flush());
  const std::vector<uint8_t> file = TestSupport::ReadFile(path);
  ASSERT_EQ(file.size(), CartSave::kEeprom4k);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 56, file.begin() + 64), bytes);

  CartSave::Attach(data + "/other.z64", {false, CartSave::kEeprom4k});
  EXPECT_EQ(ReadBlock(7), std::vector<uint8_t>(8, 0xFF));
  CartSave::Attach(data + "/roms/Game (U).z64", {false, CartSave::kEeprom4k});
  EXPECT_EQ(ReadBlock(7), bytes);
}

// A save file that is there but cannot be read is reported and never
// written over, whatever the game writes.
TEST_F(CartSaveTest, AnUnreadableSaveFileIsNeverWrittenOver) {
  MapRegisters();
  const std::string path = CartSave::SaveDirectory() + "/game.eep";
  ASSERT_TRUE(Files::MakeDirectories(path));  // a folder where the file would be
  CartSave::Attach(data + "/game.z64", {false, CartSave::kEeprom4k});
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find(path), std::string::npos) << ui.Messages()[0].text;
  WriteBlock(0, {9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_TRUE(CartSave::Flush());
  std::string error;
  std::string ignored;
  EXPECT_FALSE(Files::ReadWholeFile(path, &ignored, &error)) << "still the folder";
}

// The test program counts its runs in SRAM. The count reaches the file once
// the program has been quiet for a moment, while it still runs; the next
// load of the cartridge reads it back into SRAM whatever was there.
TEST_F(CartSaveTest, SramWrittenByAProgramReachesItsFileAndComesBack) {
  Rdp::dumpEnabled.store(false);
  const std::string rom = TestSupport::TestRom("sram");
  const std::string path = CartSave::SaveDirectory() + "/sram.sra";
  for (uint32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(TestSupport::LoadParked(rom));
    Machine::RunUntilCount(2 * VI::kRetracePeriod);
    EXPECT_EQ(Memory::PeekWord(kResults + 8), 0x600D5A7Eu);
    EXPECT_EQ(Memory::PeekWord(kResults + 0), run) << "runs counted before this one";
    EXPECT_EQ(Memory::PeekWord(kResults + 4), run + 1) << "read back from SRAM";
    Machine::RunUntilCount((CartSave::kQuietFrames + 3) * VI::kRetracePeriod);
    const std::vector<uint8_t> file = TestSupport::ReadFile(path);
    ASSERT_EQ(file.size(), Memory::kSramSize);
    EXPECT_EQ(file[0], 0x5A);
    EXPECT_EQ(file[3], 0x52);
    EXPECT_EQ(file[7], run + 1) << "the count, big-endian";
    // As after a restart: nothing of the cartridge in memory.
    Machine::StopEmulationThread();
    CartSave::Attach("", CartSave::Media{});
    Memory::FillBlock(Memory::kSramBase, 0xEE, Memory::kSramSize);
  }
  Rdp::dumpEnabled.store(true);
}

TEST(CartSaveMedia, TheHeaderChoosesTheSaveMemory) {
  struct Case {
    const char* id;
    uint8_t byte3F;
    bool sram;
    uint32_t eeprom;
  };
  const Case cases[] = {
      {"SM", 0x00, false, CartSave::kEeprom4k},  {"YS", 0x00, false, CartSave::kEeprom16k},
      {"ZL", 0x00, true, 0},                     {"ED", 0x10, false, CartSave::kEeprom4k},
      {"ED", 0x20, false, CartSave::kEeprom16k}, {"ED", 0x30, true, 0},
      {"ED", 0x50, true, CartSave::kEeprom4k},   {"\0\0", 0x00, true, CartSave::kEeprom4k},
  };
  for (const Case& c : cases) {
    uint8_t header[64] = {};
    header[0x3C] = static_cast<uint8_t>(c.id[0]);
    header[0x3D] = static_cast<uint8_t>(c.id[1]);
    header[0x3F] = c.byte3F;
    const CartSave::Media media = CartSave::MediaFor(header);
    EXPECT_EQ(media.sram, c.sram) << c.id;
    EXPECT_EQ(media.eepromBytes, c.eeprom) << c.id;
  }
}

}  // namespace
