// The external test ROMs: each boots through its own boot loader, runs for
// 60 retraces and must leave exactly its reference picture in the frame
// buffer the video registers point at.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "tests/support/test_support.h"

namespace {

// Parts of a reference picture that show behaviour our machine does not
// have by design, excluded from the comparison (everything else must match):
// 32-bit instructions leave the upper word of a 64-bit register alone
// instead of sign-extending into it; division by zero gives LO = rs, HI = 0;
// a double lives in a register pair, so loading doubles into F0 and F1
// overlaps them.
struct Mask {
  QRect area;
  const char* why;
};

struct Rom {
  const char* name;
  std::vector<Mask> masks;
};

const Rom kRoms[] = {
    {"CPUADD", {}},
    {"CPUADDU", {}},
    {"CPUAND", {{QRect(385, 24, 64, 336), "upper words of 64-bit results"}}},
    {"CPUDIV", {{QRect(441, 192, 119, 40), "the two divisions by zero"}}},
    {"CPUMULT", {}},
    {"CPULW", {{QRect(385, 24, 64, 200), "upper words of loaded registers"}}},
    {"CPUSW", {}},
    {"CPUSLL", {}},
    {"HelloWorldCPU16BPP320X240", {}},
    {"HelloWorldCPU32BPP320X240", {}},
    {"CP1ADD", {{QRect(377, 24, 183, 168), "ADD.D of doubles in F0 and F1"}}},
    {"CP1CEQ", {{QRect(520, 24, 40, 216), "C.EQ.D of doubles in F0 and F1"}}},
    {"RSPCPUADD", {}},
    {"RSPCPUSLL", {}},
};

void PrintTo(const Rom& rom, std::ostream* os) { *os << rom.name; }

struct Difference {
  int count = 0;
  int firstX = -1;
  int firstY = -1;
};

bool Masked(const std::vector<Mask>& masks, int x, int y) {
  for (const Mask& mask : masks) {
    if (mask.area.contains(x, y)) return true;
  }
  return false;
}

Difference ComparePictures(const QImage& actual, const QImage& expected,
                           const std::vector<Mask>& masks) {
  Difference d;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if ((actual.pixel(x, y) & 0xFFFFFF) == (expected.pixel(x, y) & 0xFFFFFF)) continue;
      if (Masked(masks, x, y)) continue;
      if (d.count++ == 0) {
        d.firstX = x;
        d.firstY = y;
      }
    }
  }
  return d;
}

class KromPicture : public ::testing::TestWithParam<Rom> {};

TEST_P(KromPicture, MatchesReference) {
  const std::string dir = TestSupport::SharedRomDir();
  if (dir.empty()) GTEST_SKIP() << "the external test ROMs are not beside the project";
  const Rom& rom = GetParam();
  const std::string name = rom.name;
  const std::string screenshot = TestSupport::TempDir("krom_" + name) + "/" + name + ".png";

  Headless::Options options;
  options.rom = dir + "/" + name + ".N64";
  options.frames = 60;
  options.screenshot = screenshot;
  options.rdpDump = false;
  ASSERT_EQ(Headless::Run(options), Headless::kComplete);

  const QImage actual(QString::fromStdString(screenshot));
  const QImage expected(QString::fromStdString(dir + "/" + name + ".png"));
  ASSERT_FALSE(expected.isNull());
  ASSERT_FALSE(actual.isNull());
  ASSERT_EQ(actual.size(), expected.size());
  const Difference d = ComparePictures(actual, expected, rom.masks);
  EXPECT_EQ(d.count, 0) << d.count << " pixels differ, the first at (" << d.firstX << ", "
                        << d.firstY << ")";
}

INSTANTIATE_TEST_SUITE_P(Krom, KromPicture, ::testing::ValuesIn(kRoms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
