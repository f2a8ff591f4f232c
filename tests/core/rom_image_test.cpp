#include "machine/rom_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/commands.h"
#include "machine/lifecycle.h"
#include "core/memory.h"
#include "core/flags.h"
#include "core/run_control.h"
#include "platform/user_interface.h"
#include "shell/rom_loading.h"
#include "tests/support/test_support.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// A big-endian image of `length` bytes: a header, then a byte pattern.
std::vector<uint8_t> MakeImage(uint32_t length, uint8_t seed) {
  std::vector<uint8_t> image(length);
  for (uint32_t i = 0; i < length; ++i) image[i] = static_cast<uint8_t>(i * 7 + seed);
  const uint8_t header[] = {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0x0F, 0x80, 0x00, 0x04, 0x00};
  std::copy(std::begin(header), std::end(header), image.begin());
  // An idle loop at the boot address keeps a started machine harmless.
  const uint8_t idle[] = {0x10, 0x00, 0xFF, 0xFF};
  std::copy(std::begin(idle), std::end(idle), image.begin() + 0x40);
  return image;
}

std::vector<uint8_t> PairSwapped(std::vector<uint8_t> image) {
  for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
  return image;
}

// A file of `length` bytes that is all zeros but for an image header at the
// start and `tail` in its last four bytes, made without writing the zeros.
void WriteSparseImage(const std::string& path, uint64_t length, uint32_t tail) {
  std::vector<uint8_t> head = MakeImage(4096, 4);
  WriteFile(path, head);
  std::filesystem::resize_file(path, length);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(length - 4));
  const char bytes[4] = {static_cast<char>(tail >> 24), static_cast<char>(tail >> 16),
                         static_cast<char>(tail >> 8), static_cast<char>(tail)};
  file.write(bytes, 4);
}

// A byte more than the largest cartridge; written in place (the bytes the
// case table holds for it stay empty).
std::vector<uint8_t> MakeLongImage(const std::string& path) {
  WriteSparseImage(path, 64ull * 1024 * 1024 + 1, 0);
  return {};
}

// The console's view of the ROM space, byte by byte.
std::vector<uint8_t> RomBytes(uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(Memory::PeekByte(0x10000000 + i));
  return bytes;
}

class RomImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.Clear();
    TestSupport::SetUi(&ui);
    dir = TempDir("rom_image");
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    TestSupport::SetUi(nullptr);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    WriteFile(path, bytes);
    return path;
  }
  HeadlessUserInterface ui{false};
  std::string dir;
};

TEST_F(RomImageTest, BothByteOrdersGiveTheSameRomSpaceAndFields) {
  const std::vector<uint8_t> image = MakeImage(50000, 3);
  ASSERT_TRUE(TestSupport::LoadParked(Write("game.z64", image)));
  const std::vector<uint8_t> bigEndian = RomBytes(4 * 16384);
  const auto fieldsBig = Rom::RomInfoFields(Rom::loadedImage);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bigEndian.begin()));

  ASSERT_TRUE(TestSupport::LoadParked(Write("game.v64", PairSwapped(image))));
  EXPECT_EQ(RomBytes(4 * 16384), bigEndian);
  auto fieldsV64 = Rom::RomInfoFields(Rom::loadedImage);
  fieldsV64[0].second = fieldsBig[0].second;  // only the file name differs
  EXPECT_EQ(fieldsV64, fieldsBig);
  EXPECT_EQ(ui.WindowTitle(), "[ game.v64 ] - Project Morvane 0.4a.18");
}

TEST_F(RomImageTest, OddLengthImagePadsItsLastBlockWithZeros) {
  const std::vector<uint8_t> image = MakeImage(1000000, 9);
  const std::string path = Write("odd.n64", image);
  ASSERT_TRUE(TestSupport::LoadParked(path));
  const auto log = ui.ProgressLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "progress:Loading ROM...|Loading " + path + "...  [7 Mbit]|61"),
            log.end());
  EXPECT_EQ(std::count(log.begin(), log.end(), "step"), 61);
  const std::vector<uint8_t> rom = RomBytes(62 * 16384 + 16);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), rom.begin()));
  // 61 whole blocks and 576 bytes; the rest of the 62nd block is zero.
  EXPECT_TRUE(std::all_of(rom.begin() + 1000000, rom.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(Rom::loadedLength, 1000000u);
}

TEST_F(RomImageTest, ShorterImageAfterLongerLeavesNothingOfTheOld) {
  ASSERT_TRUE(TestSupport::LoadParked(Write("long.z64", MakeImage(200000, 1))));
  ASSERT_TRUE(TestSupport::LoadParked(Write("short.z64", MakeImage(20000, 2))));
  const std::vector<uint8_t> rom = RomBytes(200000);
  EXPECT_TRUE(std::all_of(rom.begin() + 2 * 16384, rom.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(RomImageTest, RefusedImagesChangeNothingAndReenableTheMenu) {
  ASSERT_TRUE(TestSupport::LoadParked(Write("good.z64", MakeImage(40000, 5))));
  const std::vector<uint8_t> before = RomBytes(40000);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  std::vector<uint8_t> wordSwapped = MakeImage(40000, 6);
  wordSwapped[0] = 0x40, wordSwapped[1] = 0x12, wordSwapped[2] = 0x37, wordSwapped[3] = 0x80;
  auto cut = [](std::vector<uint8_t> image, size_t length) {
    image.resize(length);
    return image;
  };
  const Case cases[] = {
      {"swapped.z64", wordSwapped,
       "Not a valid ROM image!\n\nThe image is in the word-swapped (little-endian) byte order, "
       "which starts 40 12 37 80. Convert it to the big-endian order (80 37 12 40) or the Doctor "
       "V64 order (37 80 40 12) to load it."},
      {"tiny.z64", {0x80, 0x37}, "Not a valid ROM image!"},
      // Shorter than the header and boot code the console starts from.
      {"magic.z64", cut(MakeImage(4096, 1), 4), "Not a valid ROM image!"},
      {"odd63.z64", cut(MakeImage(4096, 1), 63), "Not a valid ROM image!"},
      {"header.z64", cut(MakeImage(4096, 1), 64), "Not a valid ROM image!"},
      {"nearly.v64", PairSwapped(cut(MakeImage(4096, 1), 4094)), "Not a valid ROM image!"},
      {"long.z64", MakeLongImage(dir + "/long.z64"),
       "ROM image is larger than 64 MB!  It was not loaded."},
  };
  for (const Case& c : cases) {
    ui.Clear();
    const std::string path = c.bytes.empty() ? dir + "/" + c.name : Write(c.name, c.bytes);
    EXPECT_FALSE(Shell::LoadRomImage(path.c_str())) << c.name;
    ASSERT_EQ(ui.Messages().size(), 1u) << c.name;
    EXPECT_EQ(ui.Messages()[0].text, c.message);
    EXPECT_EQ(ui.Messages()[0].owner, MessageOwner::MainWindow);
    if (ui.MenuEnabled(Command::Open) != -1) {
      EXPECT_EQ(ui.MenuEnabled(Command::Open), 1) << c.name;
    }
    // The header fields of an image it would refuse are not shown either.
    std::string message;
    Rom::LoadedImage image;
    EXPECT_FALSE(Rom::InspectImage(path, &image, &message)) << c.name;
    EXPECT_EQ(message, c.message);
  }
  ui.Clear();
  EXPECT_FALSE(Shell::LoadRomImage((dir + "/missing.z64").c_str()));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Unable to open ROM!");
  EXPECT_EQ(ui.MenuEnabled(Command::Open), 1);
  EXPECT_EQ(ui.MenuEnabled(Command::Exit), 1);
  EXPECT_FALSE(shell.romLoaded.load());
}

// The keyboard and mouse go back to the game when a load is refused before
// the running image was touched (a cancelled dialog, an image too large).
class CountingHost : public HeadlessHost {
 public:
  void AcquireInput() override { ++acquired; }
  void ReleaseInput() override { ++released; }
  int acquired = 0;
  int released = 0;
};

TEST_F(RomImageTest, ARefusedLoadGivesTheRunningGameItsInputBack) {
  ASSERT_TRUE(TestSupport::LoadParked(Write("good.z64", MakeImage(40000, 5))));
  shell.romLoaded.store(true);
  CountingHost host;
  host.Use(&ui);
  SetHost(&host);
  const std::string tooLarge = dir + "/long.z64";
  MakeLongImage(tooLarge);
  EXPECT_FALSE(Shell::LoadRomImage(tooLarge.c_str()));
  EXPECT_FALSE(Shell::LoadRomImage(nullptr));  // the headless dialog is always cancelled
  SetHost(&TestSupport::Host());
  EXPECT_EQ(host.released, 2);
  EXPECT_EQ(host.acquired, 2);
  EXPECT_TRUE(shell.romLoaded.load()) << "the game runs on";
}

TEST_F(RomImageTest, InfoFieldsAsTheDialogShowsThem) {
  std::vector<uint8_t> image = MakeImage(4096, 0);
  const char name[] = "HELLO WORLD TWENTY!!";  // exactly 20 characters
  std::copy(name, name + 20, image.begin() + 0x20);
  image[0x3B] = 0;  // no manufacturer code
  image[0x3C] = 'Z', image[0x3D] = 'Q', image[0x3E] = 'J';
  const uint8_t crcs[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67};
  std::copy(std::begin(crcs), std::end(crcs), image.begin() + 0x10);
  const std::string path = Write("info.z64", image);
  Rom::LoadedImage record;
  std::string message;
  ASSERT_TRUE(Rom::InspectImage(path, &record, &message));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Filename:", path},           {"ROM Name:", "HELLO WORLD TWENTY!!"},
      {"Cart ID:", "ZQ"},            {"Manufacturer:", "  [Unknown]"},
      {"Country:", "J [Japan]"},     {"Entry Point:", "80000400h"},
      {"CRC 1:", "DEADBEEFh"},       {"CRC 2:", "01234567h"},
  };
  EXPECT_EQ(Rom::RomInfoFields(record), expected);
}

TEST_F(RomImageTest, OurOwnProgramLoadsInBothOrders) {
  ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("boot", "z64")));
  const auto z64 = RomBytes(8192);
  EXPECT_EQ(Rom::RomInfoFields(Rom::loadedImage)[1].second, "MORVANE BOOT TEST   ");
  ASSERT_TRUE(TestSupport::LoadParked(TestSupport::TestRom("boot", "v64")));
  EXPECT_EQ(RomBytes(8192), z64);
}

// The largest cartridges made hold 64 MB; all of one loads, up to its last
// word, which the console reads at 0x13FFFFFC.
TEST_F(RomImageTest, ASixtyFourMegabyteImageLoadsWhole) {
  const std::string path = dir + "/big.z64";
  WriteSparseImage(path, 64ull * 1024 * 1024, 0xC0FFEE64);
  ASSERT_TRUE(TestSupport::LoadParked(path));
  EXPECT_EQ(Memory::PeekWord(0x13FFFFFC), 0xC0FFEE64u);
  EXPECT_EQ(Rom::loadedLength, 64u * 1024 * 1024);
  const auto log = ui.ProgressLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "progress:Loading ROM...|Loading " + path + "...  [512 Mbit]|4096"),
            log.end());
}

// A pipe (a process substitution such as <(cat game.z64)) tells its length
// only by being read to its end; what it holds loads whole, with reads
// that each return a little.
TEST_F(RomImageTest, AnImageThroughAPipeLoadsWhole) {
  const std::vector<uint8_t> image = MakeImage(300000, 8);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&image, fd = fds[1]] {
    // Small writes, so the reader meets a pipe that is not yet full.
    for (size_t at = 0; at < image.size(); at += 1000) {
      const size_t n = std::min<size_t>(1000, image.size() - at);
      if (write(fd, image.data() + at, n) != static_cast<ssize_t>(n)) break;
    }
    close(fd);
  });
  // A loader that stops reading early must not leave the writer stuck: the
  // read end closes first, and the writer's next write fails.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const bool loaded = TestSupport::LoadParked("/proc/self/fd/" + std::to_string(fds[0]));
  close(fds[0]);
  writer.join();
  std::signal(SIGPIPE, previous);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Rom::loadedLength, 300000u);
  const std::vector<uint8_t> rom = RomBytes(300000);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), rom.begin()));
}

}  // namespace
