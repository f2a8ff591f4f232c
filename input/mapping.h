// What a controller's mapping record means: the kinds of input, the names
// the dialog shows for controls and inputs, the check that no physical
// input drives two controls, and safe access to the records, which the
// emulation thread reads while the configuration dialog edits them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"

namespace Input {

// The kind byte of an input in a mapping record.
enum InputKind : uint8_t {
  None = 0,
  Keyboard = 1,        // code: a key code
  JoystickButton = 2,  // code: a game controller button number
  JoystickAnalog = 3,  // the game controller's left stick
  MouseButton = 4,     // code: 0 left, 1 right, 2 middle, 3 the first extra button
  MouseAnalog = 5,
};

inline constexpr int kControllers = 4;

// "button A" ... "D-Pad Down" for control indices 0-13; "" otherwise.
const char* ControlName(int control);

// What the dialog shows for an input: the key's name, "JoystickBtn 3",
// "Left MouseBtn", "Mouse", ...; "" for no input.
std::string InputName(uint8_t kind, uint8_t code);

// The first conflict between enabled controllers as the message the user
// sees, or nothing when every mapping is unique.
using Records = Settings::ControllerSettings[kControllers];
std::optional<std::string> FindConflict(const Records& records);

// A copy of controller n's record (0-3), read byte by byte so that a
// dialog changing it meanwhile gives a mixed but never a torn byte.
Settings::ControllerSettings ReadControllerRecord(int n);
void ReadControllerRecords(Records& out);
// How the dialog changes a byte of a record in place.
void StoreRecordByte(uint8_t& field, uint8_t value);
void StoreControllerRecord(int n, const Settings::ControllerSettings& record);

// The stick's range: the controller's own, which is not symmetric.
inline constexpr int kStickLeft = -83;
inline constexpr int kStickRight = 92;
inline constexpr int kStickDown = -84;
inline constexpr int kStickUp = 93;

// A game controller axis (-32768..32767) as stick X (left negative) and
// stick Y (the controller reports up as negative, the console as
// positive); a small dead zone around the centre reads as 0.
int8_t StickXFromAxis(int16_t axis);
int8_t StickYFromAxis(int16_t axis);

}  // namespace Input
