#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cpu/cop0.h"
#include "tests/rsp/rsp_fixture.h"

namespace {

constexpr uint32_t kImage = 0x00100000;   // colour image in RDRAM
constexpr uint32_t kTexels = 0x00200000;  // 8-bit colour indices
constexpr uint32_t kTlut = 0x00300000;    // 16-bit colour table

// 10.2 fixed-point corner fields of a rectangle command word.
uint32_t Corner(uint32_t x, uint32_t y) { return ((x << 2) << 12) | (y << 2); }

class RdpTest : public RspFixture {
 protected:
  void SetUp() override {
    RspFixture::SetUp();
    previousDirectory = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::TempDir("rdp"));
    SP::setters[8](0);  // DPC_START_REG: DMEM 0
    cursor = 0;
  }
  void TearDown() override {
    std::filesystem::current_path(previousDirectory);
    RspFixture::TearDown();
  }
  // Puts the command into DMEM and writes DPC_END_REG just past it, as a
  // CPU store on the emulation thread would.
  void Command(uint32_t w0, uint32_t w1) {
    Memory::PokeWord(kDmem + cursor, w0);
    Memory::PokeWord(kDmem + cursor + 4, w1);
    cursor += 8;
    Machine::EmulationThreadScope emulationThread;
    SP::setters[9](0xA4000000 + cursor);
  }
  void ColorImage(uint32_t width) { Command(0xFF000000 | (2u << 19) | (width - 1), kImage); }
  uint16_t Pixel(uint32_t width, uint32_t x, uint32_t y) {
    return static_cast<uint16_t>(Memory::PeekHalf(kImage + 2 * (width * y + x)));
  }
  std::vector<uint8_t> Dump(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "RDP%05d.DMP", number);
    return TestSupport::ReadFile(name);
  }

  std::filesystem::path previousDirectory;
  uint32_t cursor = 0;
};

TEST_F(RdpTest, FillRectangleWritesTwoPixelsPerWordAndDropsAnOddLastPixel) {
  ColorImage(320);
  Command(0xF7000000, 0x00010001);
  Command(0xF6000000 | Corner(319, 0), Corner(0, 0));
  for (uint32_t i = 0; i < 160; ++i) ASSERT_EQ(Memory::PeekWord(kImage + 4 * i), 0x00010001u) << i;
  EXPECT_EQ(Memory::PeekWord(kImage + 640), 0u) << "the second row is untouched";
  EXPECT_EQ(DP::state.DPC_CURRENT_REG, 0x04000000u + cursor);

  // Columns 3..7 of rows 2..3: five pixels make two words, starting at the
  // odd pixel 3.
  Command(0xF7000000, 0xABCDEF01);
  Command(0xF6000000 | Corner(7, 3), Corner(3, 2));
  for (uint32_t y = 2; y <= 3; ++y) {
    EXPECT_EQ(Pixel(320, 2, y), 0);
    EXPECT_EQ(Pixel(320, 3, y), 0xABCD);
    EXPECT_EQ(Pixel(320, 4, y), 0xEF01);
    EXPECT_EQ(Pixel(320, 6, y), 0xEF01);
    EXPECT_EQ(Pixel(320, 7, y), 0) << "odd pixel count: the last pixel is dropped";
  }
  EXPECT_EQ(Pixel(320, 3, 4), 0);
}

TEST_F(RdpTest, TextureRectangleDrawsColourIndexedTexelsWithTheAlphaTest) {
  ColorImage(16);
  // Colour table: even entries have the alpha bit clear.
  for (uint32_t i = 0; i < 256; ++i) Memory::PokeHalf(kTlut + 2 * i, 0x0100 * i + (i & 1));
  Command(0xFD000000 | (0u << 21) | (2u << 19), kTlut);    // RGBA 16-bit: the table
  Command(0xF0000000, 0);                                  // Load TLUT
  Command(0xFD000000 | (2u << 21) | (1u << 19), kTexels);  // CI 8-bit texels
  Command(0xF2000000, Corner(8, 0));                       // rows of 8 bytes
  for (uint32_t i = 0; i < 16; ++i) Memory::PokeByte(kTexels + i, 0x11 + i);
  for (uint32_t i = 0; i < 16 * 8; ++i) Memory::PokeHalf(kImage + 2 * i, 0x5555);
  Command(0xE4000000 | Corner(5, 4), Corner(2, 2));  // columns 2..4, rows 2..3
  const uint32_t current = DP::state.DPC_CURRENT_REG;
  Command(0x12345678, 0x9ABCDEF0);  // second half: only its arrival counts
  EXPECT_EQ(DP::state.DPC_CURRENT_REG, current);
  for (uint32_t r = 0; r < 2; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t index = 0x11 + 8 * r + c;
      const uint16_t expected = (index & 1) ? static_cast<uint16_t>(0x0100 * index + 1) : 0x5555;
      EXPECT_EQ(Pixel(16, 2 + c, 2 + r), expected) << r << "," << c;
    }
  }
  EXPECT_EQ(Pixel(16, 5, 2), 0x5555);
  EXPECT_EQ(Pixel(16, 2, 4), 0x5555);
}

TEST_F(RdpTest, TextureRectangleWithA16BitTextureDrawsNothingButIsDumped) {
  ColorImage(16);
  Command(0xFD000000 | (0u << 21) | (2u << 19), kTlut);
  Command(0xF0000000, 0);
  Command(0xFD000000 | (0u << 21) | (2u << 19), kTexels);  // RGBA 16-bit texels
  for (uint32_t i = 0; i < 64; ++i) Memory::PokeByte(kTexels + i, 1);
  Memory::PokeHalf(kTlut + 2, 0xFFFF);
  Command(0xE4000000 | Corner(4, 4), Corner(0, 0));
  Command(0xE4000000, 0);  // the second half, though it looks like another
  for (uint32_t i = 0; i < 16 * 4; ++i) ASSERT_EQ(Memory::PeekHalf(kImage + 2 * i), 0u);
  // Nothing is pending any more: the next command is a command again.
  Command(0xF7000000, 0x12345678);
  Command(0xF6000000 | Corner(1, 0), Corner(0, 0));
  EXPECT_EQ(Memory::PeekWord(kImage), 0x12345678u);
  const std::vector<uint8_t> dump = Dump(Rdp::DumpNumber());
  ASSERT_EQ(dump.size(), 8u * 8);
  const std::vector<uint8_t> halves(dump.begin() + 32, dump.begin() + 48);
  EXPECT_EQ(halves,
            (std::vector<uint8_t>{0xE4, 0x01, 0x00, 0x10, 0, 0, 0, 0, 0xE4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RdpTest, EndEqualToStartDoesNothingAndCodesBelowC0AreOnlyDumped) {
  SP::setters[9](0);
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "no dump file";
  DP::state.DPC_CURRENT_REG = 0;
  Command(0x3F000000, 1);
  EXPECT_EQ(DP::state.DPC_CURRENT_REG, 0u);
  EXPECT_EQ(Dump(Rdp::DumpNumber()).size(), 8u);
}

// Like the register log, the dumps are never written through a link (or
// into anything but a plain file of their own), and a loss is said once.
TEST_F(RdpTest, DumpsAreNeverWrittenThroughALinkAndALossIsSaidOnce) {
  char name[32];
  std::snprintf(name, sizeof name, "RDP%05d.DMP", Rdp::DumpNumber());
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  TestSupport::WriteFile("victim.bin", mine);
  struct Case {
    const char* what;
    int (*make)(const char* name);
  } cases[] = {
      {"a symbolic link", [](const char* name) { return symlink("victim.bin", name); }},
      {"a hard link", [](const char* name) { return link("victim.bin", name); }},
      {"a directory", [](const char* name) { return mkdir(name, 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(name), 0);
    ui.Clear();
    Rdp::ClearLostDumps();
    Command(0xC0000000, 1);
    Command(0xC0000000, 2);
    EXPECT_EQ(TestSupport::ReadFile("victim.bin"), mine);
    EXPECT_TRUE(Rdp::LostDumps());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text.rfind(std::string("Unable to write ") + name + ": ", 0), 0u)
        << ui.Messages()[0].text;
    std::filesystem::remove(name);
  }
  ui.Clear();
  Rdp::ClearLostDumps();
  Command(0xC0000000, 3);
  EXPECT_EQ(TestSupport::ReadFile(name), (std::vector<uint8_t>{0xC0, 0, 0, 0, 0, 0, 0, 3}));
  EXPECT_FALSE(Rdp::LostDumps());
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(RdpTest, SyncFullRaisesDpAndStartsTheNextDumpFile) {
  const int first = Rdp::DumpNumber();
  char name[32];
  std::snprintf(name, sizeof name, "RDP%05d.DMP", first);
  TestSupport::WriteFile(name, {1, 2, 3});  // an existing file is appended to
  Command(0xF7000000, 0x01020304);
  Command(0xE9000000, 0);
  EXPECT_TRUE(Events::IsQueued(Events::Event::DpInterrupt));
  EXPECT_EQ(Rdp::DumpNumber(), first + 1);
  Command(0xC0000000, 0);
  EXPECT_EQ(Dump(first),
            (std::vector<uint8_t>{1, 2, 3, 0xF7, 0, 0, 0, 1, 2, 3, 4, 0xE9, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Dump(first + 1), (std::vector<uint8_t>{0xC0, 0, 0, 0, 0, 0, 0, 0}));

  // Switched off, nothing is written but the numbering goes on.
  Rdp::dumpEnabled.store(false);
  Command(0xE9000000, 0);
  Rdp::dumpEnabled.store(true);
  EXPECT_EQ(Dump(first + 1).size(), 8u);
  EXPECT_EQ(Rdp::DumpNumber(), first + 2);
}

TEST_F(RdpTest, ResetForgetsTheColourImageAndAPendingTextureRectangle) {
  ColorImage(320);
  Command(0xE4000000 | Corner(4, 4), 0);
  Rdp::state.Reset();
  // The colour image is gone (width 1, address 0, size 0 bytes per pixel),
  // and this is a command, not a second half.
  Command(0xF7000000, 0xFFFFFFFF);
  EXPECT_EQ(DP::state.DPC_CURRENT_REG, 0x04000000u + cursor);
}

}  // namespace
