// Save states: a machine that takes a saved state goes on exactly as the
// machine that saved it did, a refused file changes nothing, and states of
// every version this program has written still load.
#include "machine/save_state.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>

#include "core/breakpoints.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "hw/vi.h"
#include "machine/lifecycle.h"
#include "machine/rom_image.h"
#include "platform/files.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"
#include "tests/support/test_support.h"

namespace {

using TestSupport::LoadParked;
using TestSupport::TestRom;

constexpr uint64_t kFrame = VI::kRetracePeriod;
constexpr uint32_t kResults = 0x00100000;

// The whole machine as a state holds it, read while it is parked.
std::string MachineNow() {
  std::string sections;
  Machine::RunWhileParked([&sections] { sections = SaveState::Capture(); });
  return sections;
}

// Where two captures first differ, by section, for a message that helps.
std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  for (size_t at = 0; at + 12 <= a.size() && at + 12 <= b.size();) {
    uint32_t size;
    std::memcpy(&size, a.data() + at + 8, 4);
    const std::string tag = a.substr(at, 4);
    if (a.compare(at, 12 + size, b, at, 12 + size) != 0) {
      for (size_t i = at + 12; i < at + 12 + size; ++i) {
        if (a[i] != b[i]) return "section " + tag + " at byte " + std::to_string(i - at - 12);
      }
      return "section " + tag + " header";
    }
    at += 12 + size;
  }
  return "the section lists";
}

void SetWord(std::string* bytes, size_t at, uint32_t value) { std::memcpy(bytes->data() + at, &value, 4); }
uint32_t Crc(const char* data, size_t length) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

class SaveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::SetUi(&ui);
    Rdp::dumpEnabled.store(false);
    dir = TestSupport::TempDir("states");
  }
  void TearDown() override {
    Machine::StopEmulationThread();
    Rdp::dumpEnabled.store(true);
    TestSupport::SetUi(nullptr);
  }

  // Runs `rom` to `saveAt` (or until `ready` holds, looked at every few
  // thousand counts), saves, and runs on to `end`: what the machine is then.
  // The state goes to `path`.
  std::string RunStraight(const std::string& rom, const std::string& path, uint64_t saveAt,
                          uint64_t end, const std::function<bool()>& ready = nullptr) {
    EXPECT_TRUE(LoadParked(TestRom(rom)));
    Machine::RunUntilCount(saveAt);
    if (ready) {
      EXPECT_TRUE(Machine::RunUntil(
          [&] {
            bool held = false;
            Machine::RunWhileParked([&] { held = ready(); });
            return held;
          },
          end / 2, 7919));
    }
    std::string error;
    EXPECT_TRUE(SaveState::SaveToFile(path, &error)) << error;
    savedCount = Machine::Count();
    Machine::RunUntilCount(end);
    return MachineNow();
  }

  // A freshly booted machine on `rom` that loads the state and runs to `end`.
  std::string RunFromState(const std::string& rom, const std::string& path, uint64_t end) {
    EXPECT_TRUE(LoadParked(TestRom(rom)));
    std::string error;
    EXPECT_TRUE(SaveState::LoadFromFile(path, &error)) << error;
    EXPECT_EQ(Machine::Count(), savedCount);
    Machine::RunUntilCount(end);
    return MachineNow();
  }

  HeadlessUserInterface ui{false};
  std::string dir;
  uint64_t savedCount = 0;
};

// The demo draws every frame from what it counted so far: a state saved
// mid-frame and loaded into a fresh machine goes on bit for bit as the
// machine that saved it, picture and all.
TEST_F(SaveStateTest, AFreshMachineGoesOnFromAStateExactlyAsTheOneThatSavedIt) {
  const std::string path = dir + "/demo.mst";
  const uint64_t saveAt = 5 * kFrame + 12345;
  const uint64_t end = saveAt + 7 * kFrame + 999;
  const std::string straight = RunStraight("demo", path, saveAt, end);
  const uint32_t frames = Memory::PeekWord(kResults + 8);
  EXPECT_GE(frames, 11u) << "the demo counts its frames";

  const std::string resumed = RunFromState("demo", path, end);
  EXPECT_EQ(FirstDifference(straight, resumed), "");
  EXPECT_EQ(Memory::PeekWord(kResults + 8), frames);
}

// Saved while the RSP is in the middle of a task that spans several of its
// turns: the loaded machine finishes that task and the ones after it the
// same way.
TEST_F(SaveStateTest, AStateSavedWhileTheRspRunsATaskResumesIt) {
  const std::string path = dir + "/rsp.mst";
  const uint64_t end = 3000000;
  uint32_t tasksAtSave = 0;
  const std::string straight = RunStraight("rsp_loop", path, 150000, end, [&] {
    tasksAtSave = Memory::PeekWord(kResults + 4);
    return Rsp::Running() && tasksAtSave >= 1;
  });
  const uint32_t tasks = Memory::PeekWord(kResults + 4);
  ASSERT_GT(tasks, tasksAtSave + 1) << "the saved task and another ran to their end";

  const std::string resumed = RunFromState("rsp_loop", path, end);
  EXPECT_EQ(FirstDifference(straight, resumed), "");
  EXPECT_EQ(Memory::PeekWord(kResults + 4), tasks);
}

// Every refusal says why, and the machine that refused is exactly as it
// was, down to the last byte of memory.
TEST_F(SaveStateTest, ARefusedFileLeavesTheMachineAsItWas) {
  const std::string good = dir + "/good.mst";
  ASSERT_TRUE(LoadParked(TestRom("demo")));
  Machine::RunUntilCount(2 * kFrame + 77);
  std::string error;
  ASSERT_TRUE(SaveState::SaveToFile(good, &error)) << error;
  std::string file;
  ASSERT_TRUE(Files::ReadWholeFile(good, &file, &error));
  Machine::RunUntilCount(3 * kFrame);

  // A well-formed file with a section no machine of ours can take: the
  // load fails half-way, after earlier sections went in.
  std::string sections;
  Machine::RunWhileParked([&] { sections = SaveState::Capture(); });
  const size_t events = sections.find("EVNT");
  ASSERT_NE(events, std::string::npos);
  sections[events + 12 + 8 + 4 + 8] = 99;  // the first event's kind
  const std::string badEvent = SaveState::Encode(sections, SaveState::RunningIdentity());

  std::string newer = file;
  SetWord(&newer, 8, SaveState::kFormatVersion + 1);
  std::string otherRom = file;
  otherRom[16] ^= 0x20;  // the image's name
  SetWord(&otherRom, 56, Crc(otherRom.data(), 56));
  std::string flipped = file;
  flipped[flipped.size() / 2] ^= 0x01;

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"not a state", "P3\n1 1\n255\n0 0 0\n", "not a Project Morvane save state"},
      {"empty", "", "not a Project Morvane save state"},
      {"cut short", file.substr(0, file.size() - 100), "damaged or incomplete"},
      {"header only", file.substr(0, 64), "damaged or incomplete"},
      {"a bit flipped", flipped, "damaged or incomplete"},
      {"newer format", newer, "newer version"},
      {"another ROM", otherRom, "another ROM"},
      {"unknown event", badEvent, "section \"EVNT\""},
  };
  const std::string before = MachineNow();
  const uint64_t countBefore = Machine::Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/bad.mst";
    TestSupport::WriteFile(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    std::string why;
    EXPECT_FALSE(SaveState::LoadFromFile(path, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_EQ(FirstDifference(before, MachineNow()), "");
  }
  std::string why;
  EXPECT_FALSE(SaveState::LoadFromFile(dir + "/missing.mst", &why));
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
  EXPECT_EQ(FirstDifference(before, MachineNow()), "");
  EXPECT_EQ(Machine::Count(), countBefore);

  // The machine that refused them all still takes the good one.
  ASSERT_TRUE(SaveState::LoadFromFile(good, &why)) << why;
  EXPECT_LT(Machine::Count(), countBefore);
}

// Breakpoints are the debugger's: a state holds the instruction under a
// marker, and a loaded state gets the markers of the breakpoints set now.
TEST_F(SaveStateTest, AStateHoldsTheInstructionsUnderBreakpointsAndTakesTodaysMarkers) {
  const std::string path = dir + "/breakpoints.mst";
  constexpr uint32_t kSetAtSave = 0x80180000;
  constexpr uint32_t kSetAtLoad = 0x80180004;
  ASSERT_TRUE(LoadParked(TestRom("demo")));
  Machine::RunUntilCount(1000);
  Machine::RunWhileParked([] {
    Memory::PokeWord(kSetAtSave, 0x12345678);
    Memory::PokeWord(kSetAtLoad, 0x0BADC0DE);
    ASSERT_TRUE(Breakpoints::Insert(kSetAtSave));
  });
  std::string error;
  ASSERT_TRUE(SaveState::SaveToFile(path, &error)) << error;
  Machine::RunWhileParked([] {
    EXPECT_EQ(Memory::PeekWord(kSetAtSave), Breakpoints::kMarker) << "saving keeps the marker";
    Breakpoints::Erase(kSetAtSave);
    Memory::PokeWord(kSetAtLoad, 0);
    ASSERT_TRUE(Breakpoints::Insert(kSetAtLoad));
  });
  ASSERT_TRUE(SaveState::LoadFromFile(path, &error)) << error;
  Machine::RunWhileParked([] {
    EXPECT_EQ(Memory::PeekWord(kSetAtSave), 0x12345678u);
    EXPECT_EQ(Memory::PeekWord(kSetAtLoad), Breakpoints::kMarker);
    EXPECT_EQ(Breakpoints::Find(kSetAtLoad)->savedWord, 0x0BADC0DEu);
    Breakpoints::Erase(kSetAtLoad);
  });
}

// A state kept from the first format (the demo at frame 10, saved by the
// first program that wrote states; never rewrite it), of a copy of the demo
// kept as it was then (tests/roms/demo_v1.S): it loads into today's machine, which goes on from it
// exactly as it goes on from the same point reached by running the demo from
// its boot.
TEST_F(SaveStateTest, AStateOfTheFirstFormatStillLoads) {
  const std::string rom = TestSupport::TestRom("demo_v1");
  const std::string state = std::string(MORVANE_STATE_FIXTURE_DIR) + "/demo_v1.mst";
  ASSERT_TRUE(LoadParked(rom));
  std::string error;
  ASSERT_TRUE(SaveState::LoadFromFile(state, &error)) << error;
  const uint64_t saved = Machine::Count();
  EXPECT_GT(saved, 10 * kFrame);
  const uint64_t end = saved + 5 * kFrame;
  Machine::RunUntilCount(end);
  const std::string resumed = MachineNow();
  const uint32_t frames = Memory::PeekWord(kResults + 8);

  ASSERT_TRUE(LoadParked(rom));
  Machine::RunUntilCount(end);
  EXPECT_EQ(FirstDifference(MachineNow(), resumed), "");
  EXPECT_EQ(Memory::PeekWord(kResults + 8), frames);
  EXPECT_GE(frames, 15u);
}

// A state of another image is refused by the image's name and checksums.
TEST_F(SaveStateTest, AStateOfAnotherImageIsRefused) {
  const std::string path = dir + "/boot.mst";
  ASSERT_TRUE(LoadParked(TestRom("boot")));
  Machine::RunUntilCount(1000);
  std::string error;
  ASSERT_TRUE(SaveState::SaveToFile(path, &error)) << error;
  ASSERT_TRUE(LoadParked(TestRom("demo")));
  const std::string before = MachineNow();
  EXPECT_FALSE(SaveState::LoadFromFile(path, &error));
  EXPECT_NE(error.find("another ROM (\"MORVANE BOOT TEST\")"), std::string::npos) << error;
  EXPECT_EQ(FirstDifference(before, MachineNow()), "");
}

}  // namespace
