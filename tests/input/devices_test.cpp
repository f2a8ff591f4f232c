/*
 * Tests how InputDevices turns keyboard keys, mouse buttons, mouse motion and a game controller
 * into a controller's controls and stick, following the global Settings records. Each read is a
 * SelectController call, after which IsPressed, StickX and StickY report that controller's state.
 * The devices belong to the window they were acquired for and follow whether it is in the
 * foreground, asking through CooperativeWindow. SettingsGuard restores first-run settings around
 * every test, and Record and Map edit a controller's record directly.
 */
#include "input/devices.h"

#include <gtest/gtest.h>

#include "input/controllers.h"
#include "input/key_table.h"
#include "input/mapping.h"
#include "tests/input/fakes.h"

namespace {

using namespace Input;
using InputTest::FakeJoystick;
using InputTest::FakeWindow;
using InputTest::Map;
using InputTest::Record;

class DevicesTest : public ::testing::Test {
 protected:
  // Every test starts with the devices held by a foreground window.
  void SetUp() override { devices.Acquire(&window); }

  // The controls of the selected controller that read as pressed.
  std::vector<int> Pressed() {
    // Reads the latched state, so SelectController must be called first.
    std::vector<int> pressed;
    for (int i = 0; i < Control::kCount; ++i) {
      if (devices.IsPressed(i)) pressed.push_back(i);
    }
    return pressed;
  }
  std::pair<int, int> Stick() { return {devices.StickX(), devices.StickY()}; }

  // Declared before devices, so settings are reset before the devices are built and again after
  // they are destroyed.
  InputTest::SettingsGuard guard;
  FakeWindow window;
  InputDevices devices;
};

TEST_F(DevicesTest, EveryDefaultKeyPressesItsControlOnly) {
  // The default key for each control, indexed by control number; each key is pressed alone and
  // must press its own control and no other.
  const uint8_t keys[14] = {0x9D, 0x36, 0x35, 0x1A, 0x1B, 0x1C, 0x17,
                            0x24, 0x26, 0x25, 0xC8, 0xCB, 0xCD, 0xD0};
  for (int control = 0; control < 14; ++control) {
    devices.SetKey(keys[control], true);
    devices.SelectController(0);
    EXPECT_EQ(Pressed(), std::vector<int>{control}) << ControlName(control);
    // Released before the next case, so only one key is ever down.
    devices.SetKey(keys[control], false);
  }
  devices.SelectController(0);
  EXPECT_TRUE(Pressed().empty());
}

TEST_F(DevicesTest, MouseMovesTheStick) {
  struct Case {
    int dx, dy, x, y;
  };
  // The mouse stick halves the motion and clamps it to 92 right, -83 left, 93 up and -84 down,
  // with screen Y inverted. For example, (184, 168) gives (92, -84), (10, -6) gives (5, 3), and -3
  // gives -2. Each read takes the motion, so the cases do not add up.
  const Case cases[] = {
      {400, 0, 92, 0},   {-400, 0, -83, 0}, {0, -400, 0, 93}, {0, 400, 0, -84},
      {0, 0, 0, 0},      {10, -6, 5, 3},    {-3, 0, -2, 0},   {184, 168, 92, -84},
  };
  for (const Case& c : cases) {
    devices.AddMouseMotion(c.dx, c.dy);
    devices.SelectController(0);
    EXPECT_EQ(Stick(), std::make_pair(c.x, c.y)) << c.dx << "," << c.dy;
  }
}

TEST_F(DevicesTest, MovementGoesToTheFirstReadAndTheStickComesBack) {
  // Controller 2 is enabled with the mouse as its stick as well.
  Record(1).enabled = 1;
  Record(1).stickKind = MouseAnalog;
  devices.AddMouseMotion(400, 0);
  devices.SelectController(0);
  EXPECT_EQ(devices.StickX(), 92);
  devices.SelectController(1);
  EXPECT_EQ(devices.StickX(), 0) << "the movement was read for controller 1";
  devices.SelectController(0);
  EXPECT_EQ(devices.StickX(), 0) << "a resting mouse centres the stick";
}

TEST_F(DevicesTest, JoystickInputsWithoutAGameController) {
  // The stick and button are mapped to a game controller, but no joystick device is set, so both
  // read as resting and the mouse motion is ignored.
  Record(0).stickKind = JoystickAnalog;
  Map(0, Control::A, JoystickButton, 0);
  devices.AddMouseMotion(400, -400);
  devices.SelectController(0);
  EXPECT_EQ(Stick(), std::make_pair(0, 0));
  EXPECT_FALSE(devices.IsPressed(Control::A));
}

TEST_F(DevicesTest, GameControllerButtonsAndStick) {
  FakeJoystick pad;
  devices.SetJoystickDevice(&pad);
  Record(0).stickKind = JoystickAnalog;
  Map(0, Control::A, JoystickButton, 0);
  Map(0, Control::Z, JoystickButton, 22);
  pad.Press(0);
  pad.Press(22);
  // Full left reads -83, and the raw axis value 32767 reads -84, because the Y axis is inverted.
  pad.state.axisX = -32768;
  pad.state.axisY = 32767;
  devices.SelectController(0);
  EXPECT_EQ(Pressed(), (std::vector<int>{Control::A, Control::Z}));
  EXPECT_EQ(Stick(), std::make_pair(-83, -84));

  // Unplugged, the pad's buttons read as released and its stick as centred.
  pad.plugged = false;
  devices.SelectController(0);
  EXPECT_TRUE(Pressed().empty());
  EXPECT_EQ(Stick(), std::make_pair(0, 0));

  // Plugged in again: picked up by the next read.
  pad.plugged = true;
  devices.SelectController(0);
  EXPECT_EQ(Pressed(), (std::vector<int>{Control::A, Control::Z}));
}

TEST_F(DevicesTest, MouseButtons) {
  // Mouse buttons are mapped by index.
  Map(0, Control::B, MouseButton, 1);
  Map(0, Control::Z, MouseButton, 3);
  devices.SetMouseButton(1, true);
  devices.SelectController(0);
  EXPECT_EQ(Pressed(), std::vector<int>{Control::B});
  devices.SetMouseButton(1, false);
  devices.SetMouseButton(3, true);
  devices.SelectController(0);
  EXPECT_EQ(Pressed(), std::vector<int>{Control::Z});
}

TEST_F(DevicesTest, InputBelongsToTheWindowInTheForeground) {
  // Right Control presses A in the default mapping.
  devices.SetKey(Key::RightControl, true);
  window.foreground = false;
  // With the window not in front, the lost devices give no input.
  devices.WindowLost(&window);
  devices.SelectController(0);
  EXPECT_TRUE(Pressed().empty());
  devices.AddMouseMotion(400, 0);
  EXPECT_EQ(devices.StickX(), 0);

  // Back in front: the next read acquires again by itself.
  window.foreground = true;
  // There is no Acquire call here: the read itself acquires again and confines the pointer.
  devices.SelectController(0);
  EXPECT_EQ(Pressed(), std::vector<int>{Control::A});
  EXPECT_TRUE(window.confined);
  devices.AddMouseMotion(400, 0);
  devices.SelectController(0);
  EXPECT_EQ(devices.StickX(), 92) << "movement counts again";
}

TEST_F(DevicesTest, UnacquireHoldsUntilTheNextAcquire) {
  devices.SetKey(Key::RightControl, true);
  // Unlike a lost window, an unacquire is not undone by a read; only Acquire brings input back.
  devices.Unacquire();
  EXPECT_FALSE(window.confined);
  devices.SelectController(0);
  EXPECT_TRUE(Pressed().empty());
  devices.Acquire(&window);
  EXPECT_TRUE(window.confined);
  devices.SelectController(0);
  EXPECT_EQ(Pressed(), std::vector<int>{Control::A});
}

TEST_F(DevicesTest, AForgottenWindowIsNeverCalledAgain) {
  // After ForgetWindow the window's IsForeground is never called, as the unchanged query count
  // shows, and reads give nothing.
  devices.ForgetWindow(&window);
  const int queries = window.queries;
  devices.SetKey(Key::RightControl, true);
  devices.SelectController(0);
  EXPECT_TRUE(Pressed().empty());
  EXPECT_EQ(window.queries, queries);
}

TEST_F(DevicesTest, AKeyboardReadDuringAnotherSeesAllKeysUp) {
  devices.SetKey(Key::Enter, true);
  // The next read must acquire again, which asks the window whether it is in front; onQuery then
  // starts a second keyboard read inside the first.
  devices.WindowLost(&window);  // the next read acquires, and meanwhile...
  uint8_t inner[256];
  // Set nonzero so the test can see that the inner read writes zero.
  inner[Key::Enter] = 0xFF;
  window.onQuery = [&] { devices.ReadKeyboard(inner); };
  uint8_t outer[256] = {};
  devices.ReadKeyboard(outer);
  window.onQuery = nullptr;
  EXPECT_EQ(inner[Key::Enter], 0);
  // The outer read still sees Enter down.
  EXPECT_EQ(outer[Key::Enter], kDown);
}

TEST_F(DevicesTest, DpadAnalogToggle) {
  Settings::ControllerSettings& record = Record(0);
  record.allowToggle = 1;
  record.toggleKind = Keyboard;
  record.toggleCode = 0x39;  // Space
  struct Case {
    bool toggle;
    std::vector<uint8_t> keys;
    std::vector<int> pressed;
    int x, y;
  };
  // With the toggle key held, the arrows drive the stick instead of the D-pad, at the same limits
  // as the mouse. Opposite arrows cancel to 0, and other keys such as Right Control still press
  // their controls.
  const Case cases[] = {
      {false, {Key::Up, Key::Right}, {Control::DUp, Control::DRight}, 0, 0},
      {true, {Key::Up, Key::Right}, {}, 92, 93},
      {true, {Key::Down, Key::Left}, {}, -83, -84},
      {true, {Key::Left, Key::Right}, {}, 0, 0},
      {true, {Key::RightControl, Key::Down}, {Control::A}, 0, -84},
      {true, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case starts with no keys held.
    devices.ClearDeviceState();
    devices.SetKey(0x39, c.toggle);
    for (uint8_t key : c.keys) devices.SetKey(key, true);
    devices.AddMouseMotion(400, 400);  // the mouse is not this controller's stick
    devices.SelectController(0);
    EXPECT_EQ(Pressed(), c.pressed) << c.toggle << " " << c.keys.size();
    EXPECT_EQ(Stick(), std::make_pair(c.x, c.y)) << c.toggle << " " << c.keys.size();
  }
}

TEST_F(DevicesTest, EnabledFollowsTheRecords) {
  EXPECT_TRUE(devices.IsEnabled(0));
  EXPECT_FALSE(devices.IsEnabled(1));
  Record(1).enabled = 1;
  Record(0).enabled = 0;
  EXPECT_FALSE(devices.IsEnabled(0));
  EXPECT_TRUE(devices.IsEnabled(1));
  // Indexes outside 0 to 3 read as disabled.
  EXPECT_FALSE(devices.IsEnabled(4));
  EXPECT_FALSE(devices.IsEnabled(-1));
}

}  // namespace
