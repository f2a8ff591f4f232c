/*
 * Tests the mapping helpers: the names of inputs and controls, the conflict check over the
 * controller records, and the scaling of game-controller axes to stick values. Each conflict case
 * opens its own SettingsGuard, changes the settings through Map and Record, and reads the records
 * with ReadControllerRecords. It then compares FindConflict's message with the expected one, or
 * expects no message at all.
 */
#include "input/mapping.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "input/controllers.h"
#include "tests/input/fakes.h"

namespace {

using namespace Input;
using InputTest::Map;
using InputTest::Record;

// An input kind, a code within that kind, and the name expected for the pair.
struct NameCase {
  uint8_t kind;
  uint8_t code;
  const char* name;
};

TEST(InputNames, ByKindAndCode) {
  // None and the unknown kind 6 give empty names. Joystick buttons are named by their number; the
  // joystick and mouse analog inputs ignore the code. Mouse buttons 0 to 2 have their own names,
  // and 3 and up are named by number.
  const NameCase cases[] = {
      {None, 0x1C, ""},
      {Keyboard, 0x9D, "Right Control"},
      {Keyboard, 0x1C, "Enter"},
      {Keyboard, 0x54, ""},
      {JoystickButton, 0, "JoystickBtn 0"},
      {JoystickButton, 22, "JoystickBtn 22"},
      {JoystickAnalog, 7, "Joystick"},
      {MouseButton, 0, "Left MouseBtn"},
      {MouseButton, 1, "Right MouseBtn"},
      {MouseButton, 2, "Middle MouseBtn"},
      {MouseButton, 3, "MouseBtn 3"},
      {MouseAnalog, 0, "Mouse"},
      {6, 1, ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(InputName(c.kind, c.code), c.name) << int(c.kind) << "/" << int(c.code);
  }
  EXPECT_STREQ(ControlName(Control::A), "button A");
  EXPECT_STREQ(ControlName(Control::Start), "button Start");
  EXPECT_STREQ(ControlName(Control::CLeft), "C Left");
  EXPECT_STREQ(ControlName(Control::DDown), "D-Pad Down");
  // Index 14 lies past the named controls and gives an empty name.
  EXPECT_STREQ(ControlName(14), "");
}

// Builds the message FindConflict gives for two controls on one input, with controllers numbered
// from 1.
std::string Conflict(const char* what, int a, const char* other, int b) {
  return std::string("There is a conflict between ") + what + " on controller " +
         std::to_string(a) + " and " + other + " on controller " + std::to_string(b) +
         ".\n\nClick OK, then correct this conflict.";
}

// setUp changes the settings for one case; a message of nullopt means no conflict should be found.
struct ConflictCase {
  const char* description;
  std::function<void()> setUp;
  std::optional<std::string> message;
};

TEST(ConflictCheck, Cases) {
  auto enableSecond = [] {
    Record(1).enabled = 1;
  };
  // By default controller 1's A is on Right Control (0x9D), and several cases put a second control
  // on that code to make a conflict.
  const ConflictCase cases[] = {
      {"defaults", [] {}, std::nullopt},
      {"Right Control on A and B of controller 1",
       [] { Map(0, Control::B, Keyboard, 0x9D); },
       Conflict("button A", 1, "button B", 1)},
      {"the same key on two enabled controllers",
       [&] {
         enableSecond();
         // Controller 2 must be enabled for its mapping to count, as the next case, which leaves
         // it disabled, shows.
         Map(1, Control::CUp, Keyboard, 0x9D);
       },
       Conflict("button A", 1, "C Up", 2)},
      {"the same key on a disabled controller", [] { Map(1, Control::CUp, Keyboard, 0x9D); },
       std::nullopt},
      {"no input twice is no conflict",
       [] {
         // Two controls with no input are not compared with each other.
         Map(0, Control::A, None, 0);
         Map(0, Control::B, None, 0);
       },
       std::nullopt},
      {"the same code of different kinds",
       [] {
         // A match needs the same kind as well as the same code, so mouse button 1 and key code 1
         // do not clash.
         Map(0, Control::A, MouseButton, 1);
         Map(0, Control::B, Keyboard, 1);
       },
       std::nullopt},
      {"two controllers on the mouse",
       [&] {
         enableSecond();
         // Controller 1 already takes the mouse as its stick by default, so a second mouse stick
         // clashes unless either controller allows the toggle, as the next two cases show.
         Record(1).stickKind = MouseAnalog;
       },
       std::string("There is a conflict between the analog input on controller 1 and the "
                   "analog input on controller 2.\n\nClick OK, then correct this conflict.")},
      {"two controllers on the mouse, the second with the toggle",
       [&] {
         enableSecond();
         Record(1).stickKind = MouseAnalog;
         Record(1).allowToggle = 1;
       },
       std::nullopt},
      {"two controllers on the mouse, the first with the toggle",
       [&] {
         enableSecond();
         Record(1).stickKind = MouseAnalog;
         Record(0).allowToggle = 1;
       },
       std::nullopt},
      {"two toggles on Space",
       [&] {
         enableSecond();
         for (int n : {0, 1}) {
           Record(n).allowToggle = 1;
           Record(n).toggleKind = Keyboard;
           Record(n).toggleCode = 0x39;
         }
       },
       std::string("There is a conflict between the D-Pad/Analog toggle on controller 1 and the "
                   "D-Pad/Analog toggle on controller 2.\n\nClick OK, then correct this "
                   "conflict.")},
      {"a toggle on Space where the other controller does not allow it",
       [&] {
         enableSecond();
         for (int n : {0, 1}) {
           Record(n).toggleKind = Keyboard;
           Record(n).toggleCode = 0x39;
         }
         // Equal toggle keys are only a conflict when both controllers allow the toggle.
         Record(0).allowToggle = 1;
       },
       std::nullopt},
      {"a toggle on a control's key is not compared",
       [] {
         Record(0).allowToggle = 1;
         Record(0).toggleKind = Keyboard;
         // The toggle key equals controller 1's A key here, yet no conflict is reported.
         Record(0).toggleCode = 0x9D;
       },
       std::nullopt},
      {"controls are checked before the analog inputs",
       [&] {
         enableSecond();
         Record(1).stickKind = MouseAnalog;
         // 0xC8 is the code controller 1's D-Pad Up has by default, so this case holds both a
         // control clash and a mouse clash, and the control clash is the one reported.
         Map(1, Control::DDown, Keyboard, 0xC8);
       },
       Conflict("D-Pad Up", 1, "D-Pad Down", 2)},
      {"controllers 3 and 4",
       [] {
         // The message numbers the controllers from 1, so records 2 and 3 show up as controllers 3
         // and 4.
         Record(2).enabled = Record(3).enabled = 1;
         Map(2, Control::Z, MouseButton, 0);
         Map(3, Control::L, MouseButton, 0);
       },
       Conflict("button Z", 3, "button L", 4)},
  };
  for (const ConflictCase& c : cases) {
    InputTest::SettingsGuard guard;
    c.setUp();
    // The records are read after setUp, so FindConflict sees the case's changes.
    Records records;
    ReadControllerRecords(records);
    EXPECT_EQ(FindConflict(records), c.message) << c.description;
  }
}

struct AxisCase {
  int16_t axis;
  int8_t x;
  int8_t y;
};

TEST(StickScaling, GameControllerAxes) {
  // Axis values within ±3000 give 0. The two directions are not symmetric: 32767 gives X 92 and Y
  // -84, while -32768 gives X -83 and Y 93. Half of full scale, 18384, gives about half of those:
  // 46 and -42.
  const AxisCase cases[] = {
      {0, 0, 0},           {3000, 0, 0},        {-3000, 0, 0},       {32767, 92, -84},
      {-32768, -83, 93},   {18384, 46, -42},    {-18384, -42, 47},
  };
  for (const AxisCase& c : cases) {
    EXPECT_EQ(StickXFromAxis(c.axis), c.x) << c.axis;
    EXPECT_EQ(StickYFromAxis(c.axis), c.y) << c.axis;
  }
}

}  // namespace
