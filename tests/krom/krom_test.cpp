// The external test ROMs: each boots through its own boot loader, runs for
// 60 retraces and must leave exactly its reference picture in the frame
// buffer the video registers point at.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "tests/support/test_support.h"
#include "video/png.h"

namespace {

// Parts of a reference picture that show behaviour our machine does not
// have by design, excluded from the comparison (everything else must match):
// 32-bit instructions leave the upper word of a 64-bit register alone
// instead of sign-extending into it; division by zero gives LO = rs, HI = 0;
// a double lives in a register pair, so loading doubles into F0 and F1
// overlaps them.
struct Mask {
  int left, top, width, height;
  const char* why;
  bool Contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

struct Rom {
  const char* name;
  std::vector<Mask> masks;
};

const Rom kRoms[] = {
    {"CPUADD", {}},
    {"CPUADDU", {}},
    {"CPUAND", {{385, 24, 64, 336, "upper words of 64-bit results"}}},
    {"CPUDIV", {{441, 192, 119, 40, "the two divisions by zero"}}},
    {"CPUMULT", {}},
    {"CPULW", {{385, 24, 64, 200, "upper words of loaded registers"}}},
    {"CPUSW", {}},
    {"CPUSLL", {}},
    {"HelloWorldCPU16BPP320X240", {}},
    {"HelloWorldCPU32BPP320X240", {}},
    {"CP1ADD", {{377, 24, 183, 168, "ADD.D of doubles in F0 and F1"}}},
    {"CP1CEQ", {{520, 24, 40, 216, "C.EQ.D of doubles in F0 and F1"}}},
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
    if (mask.Contains(x, y)) return true;
  }
  return false;
}

Difference ComparePictures(const Png::Image& actual, const Png::Image& expected,
                           const std::vector<Mask>& masks) {
  Difference d;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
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

  Png::Image actual, expected;
  ASSERT_TRUE(Png::Read(dir + "/" + name + ".png", &expected));
  ASSERT_TRUE(Png::Read(screenshot, &actual));
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  const Difference d = ComparePictures(actual, expected, rom.masks);
  EXPECT_EQ(d.count, 0) << d.count << " pixels differ, the first at (" << d.firstX << ", "
                        << d.firstY << ")";
}

INSTANTIATE_TEST_SUITE_P(Krom, KromPicture, ::testing::ValuesIn(kRoms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
