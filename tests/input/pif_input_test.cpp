// The PIF's controller answers built from the keyboard and mouse through
// the input devices, as a game reads them.
#include <gtest/gtest.h>

#include <array>

#include "hw/si.h"
#include "input/controllers.h"
#include "input/devices.h"
#include "input/key_table.h"
#include "tests/input/fakes.h"
#include "tests/support/test_support.h"

namespace {

using namespace Input;

// Command words the tests put into the command block, one named for the status request and one for
// the buttons request.
constexpr uint32_t kStatus = 0xFF010300;
constexpr uint32_t kButtons = 0xFF010401;

class PifInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices.Acquire(&window);
    // The SI builds its answers from these devices; TearDown unsets them and empties the command
    // block, so the next test starts clean.
    TestSupport::Host().Use(static_cast<ControllerInput*>(&devices));
  }
  void TearDown() override {
    TestSupport::Host().Use(static_cast<ControllerInput*>(nullptr));
    SI::state.commandBlock = {};
  }

  // Command words of channels 0, 1, ... then the end marker.
  static std::array<uint8_t, 64> Answers(std::initializer_list<uint32_t> commands) {
    // Each channel takes two words, the command and then 0xFFFFFFFF; 0xFE000000 follows the last
    // one. Two commands, for example, fill words 0 to 3 and put the end marker at word 4.
    SI::state.commandBlock = {};
    int slot = 0;
    for (uint32_t command : commands) {
      SI::state.commandBlock[2 * slot] = command;
      SI::state.commandBlock[2 * slot + 1] = 0xFFFFFFFF;
      ++slot;
    }
    SI::state.commandBlock[2 * slot] = 0xFE000000;
    return SI::BuildAnswers();
  }

  InputTest::SettingsGuard guard;
  InputTest::FakeWindow window;
  InputDevices devices;
};

TEST_F(PifInputTest, RightControlIsButtonAOfControllerOne) {
  devices.SetKey(Key::RightControl, true);
  const auto answers = Answers({kButtons});
  // Each channel answers in 8 bytes: byte 2 is 0 for a present controller, byte 4 carries A as
  // 0x80, and bytes 6 and 7 are the stick, which stays at 0 with no mouse motion.
  EXPECT_EQ(answers[2], 0x00);
  EXPECT_EQ(answers[4], 0x80);
  EXPECT_EQ(answers[5], 0x00);
  EXPECT_EQ(answers[6], 0x00);
  EXPECT_EQ(answers[7], 0x00);
}

TEST_F(PifInputTest, MouseIsTheStick) {
  // A read takes the motion gathered since the previous read: +400/-400 gives 92/93, then
  // -400/+400 gives -83/-84, and a third read with no new motion gives 0.
  devices.AddMouseMotion(400, -400);
  auto answers = Answers({kButtons});
  EXPECT_EQ(static_cast<int8_t>(answers[6]), 92);
  EXPECT_EQ(static_cast<int8_t>(answers[7]), 93);
  devices.AddMouseMotion(-400, 400);
  answers = Answers({kButtons});
  EXPECT_EQ(static_cast<int8_t>(answers[6]), -83);
  EXPECT_EQ(static_cast<int8_t>(answers[7]), -84);
  answers = Answers({kButtons});
  EXPECT_EQ(answers[6], 0);
  EXPECT_EQ(answers[7], 0);
}

TEST_F(PifInputTest, EachControllerReadsItsOwnMapping) {
  // Controller 2 is enabled and its A is put on Escape, so one held key set can answer differently
  // on each channel.
  InputTest::Record(1).enabled = 1;
  InputTest::Map(1, Control::A, Keyboard, Key::Escape);
  devices.SetKey(Key::Escape, true);
  devices.SetKey(Key::Enter, true);
  const auto answers = Answers({kButtons, kButtons, kStatus, kStatus});
  EXPECT_EQ(answers[8 * 0 + 4], 0x10) << "Enter is Start of controller 1";
  EXPECT_EQ(answers[8 * 1 + 2], 0x00);
  EXPECT_EQ(answers[8 * 1 + 4], 0x80) << "Escape is A of controller 2";
  EXPECT_EQ(answers[8 * 2 + 2], 0x80) << "controller 3 is not plugged in";
  EXPECT_EQ(answers[8 * 3 + 2], 0x80) << "nor is controller 4";
}

}  // namespace
