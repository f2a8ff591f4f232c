// The controllers as the PIF reads them: the selected controller's mapping
// record applied to one read of the devices.
#include <algorithm>

#include "input/devices.h"
#include "input/mapping.h"

namespace Input {

namespace {

constexpr bool IsDpad(int control) { return control >= Control::DUp && control <= Control::DDown; }

}  // namespace

void InputDevices::SelectController(int n) {
  selected_ = n & 3;
  record_ = ReadControllerRecord(selected_);
  ReadKeyboard(keyboard_);
  ReadJoystick(joystickState_);
  ReadMouse(mouse_);
  // The stick follows the mouse movement since the previous read and comes
  // back to the centre when the mouse rests, whether or not a game
  // controller keeps the joystick acquired between reads.
  ResetStick();
  stickDone_ = false;
}

bool InputDevices::InputHeld(uint8_t kind, uint8_t code) const {
  switch (kind) {
    case Keyboard:
      return (keyboard_[code] & kDown) != 0;
    case JoystickButton:
      return code < JoystickState::kButtons && (joystickState_.buttons[code] & kDown) != 0;
    case MouseButton:
      return code < 4 && (mouse_.buttons[code] & kDown) != 0;
    default:
      return false;
  }
}

bool InputDevices::ToggleHeld() const {
  return record_.allowToggle && InputHeld(record_.toggleKind, record_.toggleCode);
}

bool InputDevices::IsPressed(int control) {
  if (control < 0 || control >= Control::kCount) return false;
  // While the toggle is held the D-pad controls move the stick instead.
  if (IsDpad(control) && ToggleHeld()) return false;
  return InputHeld(record_.kind[control], record_.code[control]);
}

void InputDevices::UpdateStick() {
  if (stickDone_) return;
  stickDone_ = true;
  if (record_.allowToggle) {
    // The D-pad/analog toggle stands in for a stick: held, the D-pad
    // pushes the stick to its ends; released, the stick rests.
    int x = 0;
    int y = 0;
    if (ToggleHeld()) {
      auto held = [this](int control) { return InputHeld(record_.kind[control], record_.code[control]); };
      if (held(Control::DRight)) x += kStickRight;
      if (held(Control::DLeft)) x += kStickLeft;
      if (held(Control::DUp)) y += kStickUp;
      if (held(Control::DDown)) y += kStickDown;
      // Both ends at once cancel out, as on a real stick.
      if (held(Control::DRight) && held(Control::DLeft)) x = 0;
      if (held(Control::DUp) && held(Control::DDown)) y = 0;
    }
    stickXNow_ = static_cast<int8_t>(x);
    stickYNow_ = static_cast<int8_t>(y);
    return;
  }
  if (record_.stickKind == JoystickAnalog) {
    stickXNow_ = StickXFromAxis(joystickState_.axisX);
    stickYNow_ = StickYFromAxis(joystickState_.axisY);
    return;
  }
  // The mouse (and, as the record format has it, no analog input at all):
  // half the movement, up positive, within the controller's range.
  int32_t x = stickX_.load(std::memory_order_relaxed) + (mouse_.x >> 1);
  int32_t y = stickY_.load(std::memory_order_relaxed) - (mouse_.y >> 1);
  x = std::clamp(x, kStickLeft, kStickRight);
  y = std::clamp(y, kStickDown, kStickUp);
  stickX_.store(x, std::memory_order_relaxed);
  stickY_.store(y, std::memory_order_relaxed);
  stickXNow_ = static_cast<int8_t>(x);
  stickYNow_ = static_cast<int8_t>(y);
}

int8_t InputDevices::StickX() {
  UpdateStick();
  return stickXNow_;
}

int8_t InputDevices::StickY() {
  UpdateStick();
  return stickYNow_;
}

bool InputDevices::IsEnabled(int n) {
  if (n < 0 || n >= kControllers) return false;
  return std::atomic_ref<uint8_t>(Settings::settings.controllers[n].enabled)
             .load(std::memory_order_relaxed) != 0;
}

}  // namespace Input
