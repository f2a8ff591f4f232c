/*
 * Tests CaptureSession, which takes one input for a control while a capture box holds the devices
 * and then hands them back. The fixture installs a FakeJoystick and acquires the devices for a
 * main FakeWindow. Capture clears held state, begins a session on the box, presses what a case
 * holds and polls once. Each case checks whether the step is done, refused or taken and, when
 * something is taken, the kind and code it reports. The help-turn functions keep per-type state
 * for the whole run, which is reset around their test.
 */
#include "input/capture.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/key_table.h"
#include "input/mapping.h"
#include "tests/input/fakes.h"

namespace {

using namespace Input;
using InputTest::FakeJoystick;
using InputTest::FakeWindow;

// The inputs held at a case's single poll. The members are in the order the cases' nested braces
// fill them, so {{}, {}, {3, 5}} holds game controller buttons 3 and 5.
struct Held {
  std::vector<uint8_t> keys = {};
  std::vector<int> mouseButtons = {};
  std::vector<int> padButtons = {};
  int mouseDx = 0;
  int16_t padX = 0;
};

// The expected poll result; kind and code are compared only when taken is true.
struct CaptureCase {
  const char* description;
  CaptureType type;
  Held held;
  bool done;
  bool refused;
  bool taken;
  uint8_t kind;
  uint8_t code;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices.SetJoystickDevice(&pad);
    devices.Acquire(&mainWindow);
  }

  CaptureStep Capture(CaptureType type, const Held& held) {
    // Device and pad state are cleared first, so nothing held in the previous case carries over.
    devices.ClearDeviceState();
    pad.state = JoystickState{};
    CaptureSession session(devices, type);
    session.Begin(&box);
    EXPECT_TRUE(box.confined) << "the capture box holds the pointer";
    // Inputs are set after Begin, so they are exactly what the one Poll sees.
    for (uint8_t key : held.keys) devices.SetKey(key, true);
    for (int button : held.mouseButtons) devices.SetMouseButton(button, true);
    for (int button : held.padButtons) pad.Press(button);
    devices.AddMouseMotion(held.mouseDx, 0);
    pad.state.axisX = held.padX;
    return session.Poll();
  }

  FakeWindow mainWindow;
  FakeWindow box;
  FakeJoystick pad;
  InputDevices devices;
};

TEST_F(CaptureTest, WhatIsTaken) {
  // Worked choices: with both Controls held, the higher code 0x9D wins over 0x1D, and Alt, Win or
  // AppMenu alone is refused. Alt with another key is refused yet still takes that key, and a key
  // wins over a mouse button. For Analog, 40 counts of mouse motion in either direction are taken
  // but 32 are not, and keys or buttons never are.
  const CaptureCase cases[] = {
      {"nothing held", CaptureType::Digital, {}, false, false, false, 0, 0},
      {"Escape", CaptureType::Digital, {{Key::Escape}}, true, false, true, Keyboard, 0x01},
      {"the highest of two keys", CaptureType::Digital, {{Key::LeftControl, Key::RightControl}},
       true, false, true, Keyboard, 0x9D},
      {"Left Alt", CaptureType::Digital, {{Key::LeftAlt}}, true, true, false, 0, 0},
      {"Right Alt", CaptureType::Digital, {{Key::RightAlt}}, true, true, false, 0, 0},
      {"LeftWin", CaptureType::Digital, {{Key::LeftWin}}, true, true, false, 0, 0},
      {"RightWin", CaptureType::Digital, {{Key::RightWin}}, true, true, false, 0, 0},
      {"AppMenu", CaptureType::Digital, {{Key::AppMenu}}, true, true, false, 0, 0},
      {"Alt with a lower key", CaptureType::Digital, {{Key::LeftControl, Key::LeftAlt}}, true, true,
       true, Keyboard, 0x1D},
      {"Alt with a higher key", CaptureType::Digital, {{Key::LeftAlt, Key::Up}}, true, true, true,
       Keyboard, 0xC8},
      {"the right mouse button", CaptureType::Digital, {{}, {1}}, true, false, true, MouseButton, 1},
      {"the highest mouse button", CaptureType::Digital, {{}, {0, 2}}, true, false, true,
       MouseButton, 2},
      {"a key before a mouse button", CaptureType::Digital, {{Key::Enter}, {0}}, true, false, true,
       Keyboard, 0x1C},
      {"a game controller button", CaptureType::Digital, {{}, {}, {3, 5}}, true, false, true,
       JoystickButton, 5},
      {"mouse movement is no button", CaptureType::Digital, {{}, {}, {}, 100}, false, false, false,
       0, 0},
      {"the mouse moved", CaptureType::Analog, {{}, {}, {}, 40}, true, false, true, MouseAnalog, 0},
      {"the mouse moved back", CaptureType::Analog, {{}, {}, {}, -40}, true, false, true,
       MouseAnalog, 0},
      {"the mouse barely moved", CaptureType::Analog, {{}, {}, {}, 32}, false, false, false, 0, 0},
      {"keys are no stick", CaptureType::Analog, {{Key::Enter}, {0}}, false, false, false, 0, 0},
      {"the stick leaned", CaptureType::Analog, {{}, {}, {}, 0, -30000}, true, false, true,
       JoystickAnalog, 0},
  };
  for (const CaptureCase& c : cases) {
    const CaptureStep step = Capture(c.type, c.held);
    EXPECT_EQ(step.done, c.done) << c.description;
    EXPECT_EQ(step.refused, c.refused) << c.description;
    EXPECT_EQ(step.taken, c.taken) << c.description;
    // Kind and code carry no meaning when nothing was taken.
    if (c.taken) {
      EXPECT_EQ(step.kind, c.kind) << c.description;
      EXPECT_EQ(step.code, c.code) << c.description;
    }
  }
}

TEST_F(CaptureTest, HandsTheDevicesBackToTheWindowThatHadThem) {
  {
    // The session ends at the closing brace below, and its ending is what hands the devices back.
    CaptureSession session(devices, CaptureType::Digital);
    session.Begin(&box);
    EXPECT_EQ(devices.CurrentCooperation().window, &box);
    devices.SetKey(Key::Enter, true);
    EXPECT_TRUE(session.Poll().done);
  }
  // The box's pointer confinement is released when the session goes.
  EXPECT_FALSE(box.confined);
  const InputDevices::Cooperation after = devices.CurrentCooperation();
  EXPECT_EQ(after.window, &mainWindow);
  EXPECT_TRUE(after.wanted);
  // The main window is confined and the keyboard reacquired on the next read, not at hand-back.
  devices.SelectController(0);  // the game's next read
  EXPECT_TRUE(mainWindow.confined);
  EXPECT_TRUE(devices.KeyboardAcquired());
}

TEST_F(CaptureTest, WaitsWhileTheBoxIsNotInFront) {
  // Input held while the box is behind another window waits until the box comes to the front.
  box.foreground = false;
  CaptureSession session(devices, CaptureType::Digital);
  session.Begin(&box);
  devices.SetKey(Key::Enter, true);
  EXPECT_FALSE(session.Poll().done);
  box.foreground = true;
  EXPECT_TRUE(session.Poll().taken);
}

TEST(CaptureHelp, OncePerTypeAndRun) {
  // The turns are kept for the whole run, so they are reset before and after this test to leave
  // other tests unaffected.
  ResetCaptureHelp();
  EXPECT_TRUE(TakeCaptureHelpTurn(CaptureType::Digital));
  EXPECT_FALSE(TakeCaptureHelpTurn(CaptureType::Digital));
  EXPECT_TRUE(TakeCaptureHelpTurn(CaptureType::Analog));
  EXPECT_FALSE(TakeCaptureHelpTurn(CaptureType::Analog));
  EXPECT_NE(std::string(CaptureHelpText(CaptureType::Digital)),
            CaptureHelpText(CaptureType::Analog));
  ResetCaptureHelp();
}

}  // namespace
