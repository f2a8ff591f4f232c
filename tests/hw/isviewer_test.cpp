// The IS-Viewer debug port: what a program writes into its buffer goes to
// the host once the length register is written, as a word.
#include "hw/isviewer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tests/hw/hw_fixture.h"

namespace {

constexpr uint32_t kLength = 0xB3FF0014;
constexpr uint32_t kBuffer = 0xB3FF0020;

class IsViewerTest : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TestSupport::Host().SendProgramOutputTo(out);
  }
  void TearDown() override {
    TestSupport::Host().SendProgramOutputTo(nullptr);
    std::fclose(out);
    IsViewer::SetPresent(true);
    HwTest::TearDown();
  }
  // Stores text into the buffer as the program does, a big-endian word at a
  // time (the last one padded).
  static void Put(const std::string& text) {
    for (size_t i = 0; i < text.size(); i += 4) {
      uint32_t word = 0;
      for (size_t k = 0; k < 4; ++k) {
        const uint8_t byte = i + k < text.size() ? static_cast<uint8_t>(text[i + k]) : 0;
        word = word << 8 | byte;
      }
      Write(kBuffer + static_cast<uint32_t>(i), word);
    }
  }
  std::string Printed() {
    std::fflush(out);
    std::string text;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  std::FILE* out = nullptr;
};

TEST_F(IsViewerTest, TextGoesOutWhenItsLengthIsWrittenAsAWord) {
  Put("hello, world\n");
  EXPECT_EQ(Printed(), "") << "the buffer alone prints nothing";
  Write(kLength, 13);
  EXPECT_EQ(Printed(), "hello, world\n");
  // The buffer reads back as written, and a shorter length prints less of
  // what is there.
  EXPECT_EQ(Read(kBuffer), 0x68656C6Cu);
  Write(kLength, 5);
  EXPECT_EQ(Printed(), "hello, world\nhello");
}

TEST_F(IsViewerTest, OnlyAWholeLengthWordPrints) {
  Put("abcdefgh");
  struct Case {
    const char* what;
    void (*store)();
    std::string printed;
  } cases[] = {
      {"a halfword", [] { Memory::WriteHalf(kLength + 2, 4); }, ""},
      {"a byte", [] { Memory::WriteByte(kLength + 3, 4); }, ""},
      {"a length of 0", [] { Write(kLength, 0); }, ""},
      {"a word next to it", [] { Write(kLength + 4, 4); }, ""},
      // A doubleword store at 0x10 covers the length register with its
      // lower word.
      {"a doubleword", [] { Memory::WriteDouble(kLength - 4, 0x0000000700000003ull); }, "abc"},
      {"a word", [] { Write(kLength, 8); }, "abcdefgh"},
  };
  std::string expected;
  for (const Case& c : cases) {
    c.store();
    expected += c.printed;
    EXPECT_EQ(Printed(), expected) << c.what;
  }
}

TEST_F(IsViewerTest, ALengthPastTheBufferPrintsTheBufferOnly) {
  Write(kLength, 0x7FFFFFFF);
  EXPECT_EQ(Printed().size(), IsViewer::kBufferBytes);
  EXPECT_EQ(IsViewer::kBufferBytes, 0x10000u - 0x20u);
}

// An image that fills the whole 64 MB leaves no room for the port: there the
// bytes are the cartridge's, and writing them prints nothing.
TEST_F(IsViewerTest, AnImageThatFillsTheSpaceHasNoPort) {
  IsViewer::SetPresent(false);
  Put("rom!");
  Write(kLength, 4);
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(Read(kLength), 4u) << "plain memory";
}

}  // namespace
