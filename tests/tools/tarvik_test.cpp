// tarvik as a user runs it: listings of small files the tests write, the
// usage and can't-open texts, and the exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
  std::string out;
  int status;
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

Result Tarvik(std::initializer_list<std::string> args) {
  std::string command = Quoted(TARVIK_PATH);
  for (const std::string& arg : args) {
    command += ' ';
    command += Quoted(arg);
  }
  command += " 2>/dev/null";
  Result result{"", -1};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

class TarvikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test process: ctest runs tests side by side.
    dir_ = fs::current_path() / ("tmp_tarvik_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  fs::path dir_;
};

TEST_F(TarvikTest, NoArgumentPrintsUsage) {
  const Result r = Tarvik({});
  EXPECT_EQ(r.out, "Usage: TARVIK <file> [<offset>]\n");
  EXPECT_EQ(r.status, 32);
}

TEST_F(TarvikTest, UnopenableFileSaysSoWithTheLengthAsStatus) {
  const std::string missing = (dir_ / "missing.bin").string();
  Result r = Tarvik({missing});
  EXPECT_EQ(r.out, "Can't open " + missing + "!\n");
  EXPECT_EQ(r.status, static_cast<int>(r.out.size()));

  // A directory opens but cannot be listed.
  r = Tarvik({dir_.string()});
  EXPECT_EQ(r.out, "Can't open " + dir_.string() + "!\n");
  EXPECT_EQ(r.status, static_cast<int>(r.out.size()));

  // 256 characters would wrap round to a status of 0, which is success.
  const std::string wraps = "missing/" + std::string(243 - 8, 'x');
  r = Tarvik({wraps});
  EXPECT_EQ(r.out.size(), 256u);
  EXPECT_EQ(r.status, 255);
}

TEST_F(TarvikTest, ListsWholeWordsOnly) {
  Result r = Tarvik({Write("empty.bin", {})});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);

  r = Tarvik({Write("nop.bin", {0x00, 0x00, 0x00, 0x00})});
  EXPECT_EQ(r.out, "00000000  (00 00 00 00): NOP\n");
  EXPECT_EQ(r.status, 0);

  r = Tarvik({Write("six.bin", {0x24, 0x02, 0xFF, 0xFF, 0x00, 0x00})});
  EXPECT_EQ(r.out, "00000000  (24 02 FF FF): ADDIU\tV0, R0, 0xFFFF\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(TarvikTest, TargetsCountFromTheFirstListedWord) {
  const std::string file = Write("branches.bin", {0x10, 0x00, 0xFF, 0xFF,    // BEQ -1
                                                  0x08, 0x00, 0x01, 0x00,    // J 0x400
                                                  0xC8, 0x01, 0x20, 0x7F,    // LQV -16
                                                  0x4A, 0x21, 0x18, 0x80});  // e = 1
  Result r = Tarvik({file});
  EXPECT_EQ(r.out,
            "00000000  (10 00 FF FF): BEQ\tR0, R0, 0x00000000\n"
            "00000004  (08 00 01 00): J\t0x00000400\n"
            "00000008  (C8 01 20 7F): LQV\t$v1[0], -16(R0)\n"
            "0000000C  (4A 21 18 80): VMULF ???\n");
  EXPECT_EQ(r.status, 0);

  // With offset 8 the third word is listed first, at address 0.
  r = Tarvik({file, "8"});
  EXPECT_EQ(r.out,
            "00000000  (C8 01 20 7F): LQV\t$v1[0], -16(R0)\n"
            "00000004  (4A 21 18 80): VMULF ???\n");
  EXPECT_EQ(r.status, 0);
  r = Tarvik({file, "4"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "00000000  (08 00 01 00): J\t0x00000400");
}

// The offset reads like atoi; one the file cannot take starts at 0, one past
// the end lists nothing, and a third argument makes it ignored.
TEST_F(TarvikTest, OffsetReadsLikeAtoi) {
  const std::string file = Write("words.bin", {0x00, 0x00, 0x00, 0x00,   //
                                               0x03, 0xE0, 0x00, 0x08,   // JR RA
                                               0x00, 0x00, 0x00, 0x0D});  // BREAK
  const std::string all =
      "00000000  (00 00 00 00): NOP\n"
      "00000004  (03 E0 00 08): JR\tRA\n"
      "00000008  (00 00 00 0D): BREAK\t0x00000\n";
  const std::string fromFour =
      "00000000  (03 E0 00 08): JR\tRA\n"
      "00000004  (00 00 00 0D): BREAK\t0x00000\n";
  struct Case {
    const char* offset;
    std::string expected;
  };
  const Case cases[] = {
      {"4", fromFour},   {"  +4", fromFour}, {"4bytes", fromFour}, {"0", all},
      {"bytes", all},    {"", all},          {"-4", all},           {"12", ""},
      {"1000000", ""},   {"99999999999999999999999", ""},
  };
  for (const Case& c : cases) {
    const Result r = Tarvik({file, c.offset});
    EXPECT_EQ(r.out, c.expected) << "offset \"" << c.offset << "\"";
    EXPECT_EQ(r.status, 0) << "offset \"" << c.offset << "\"";
  }
  EXPECT_EQ(Tarvik({file, "4", "extra"}).out, all);
}

// A listing that cannot be written (a full disk) is a failure, said on
// stderr, never a success.
TEST_F(TarvikTest, AListingThatCannotBeWrittenFails) {
  const std::string file = Write("nops.bin", std::vector<unsigned char>(4096, 0));
  const std::string command = Quoted(TARVIK_PATH) + " " + Quoted(file) + " >/dev/full 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  // The short listing of one word, held in the output's buffer to the end,
  // fails all the same.
  const std::string one = Write("nop.bin", {0, 0, 0, 0});
  const int rawOne =
      std::system((Quoted(TARVIK_PATH) + " " + Quoted(one) + " >/dev/full 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(rawOne));
  EXPECT_NE(WEXITSTATUS(rawOne), 0);
}

}  // namespace
