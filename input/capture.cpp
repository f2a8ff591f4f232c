/*
 * Runs the configuration dialog's input capture and gates its help text with one atomic flag per
 * capture type. A CaptureSession records the devices' previous cooperation, acquires them for the
 * capture box, and reads them once in Begin. Each Poll reads all three devices and takes a key,
 * joystick button or mouse button for digital captures, or stick lean or mouse movement for analog
 * ones. A look that takes an input or meets a refused key ends the session. End hands the devices
 * back and is guarded by begun_, so the destructor can call it again.
 */
#include "input/capture.h"

#include <atomic>
#include <cstdlib>

#include "input/key_table.h"
#include "input/mapping.h"

namespace Input {

namespace {

// Process-wide and shared by every session; atomic, so exchange gives the turn to exactly one
// caller.
std::atomic<bool> digitalHelpShown{false};
std::atomic<bool> analogHelpShown{false};

// How far the mouse must move within one look (more than this, in mouse
// units) and the stick must lean (axis units) to count as the analog input.
constexpr int32_t kMouseThreshold = 32;
// Half of the axis's 32768 reach in either direction.
constexpr int kStickThreshold = 16384;

}  // namespace

const char* CaptureHelpText(CaptureType type) {
  if (type == CaptureType::Digital) {
    return "To define an input for this control, prepare the device you want to use (keyboard, "
           "joystick button,\nor mouse button), then click the OK button below.  Project Morvane "
           "will wait a half second, then\npopup a box that will wait for the control input.  The "
           "small delay is to avoid any potential\nspurious messages from any device.\n\nThis "
           "message will not appear again.  Please consult MORVAN.DOC if you have any "
           "questions.\nWhen you are ready, click OK.";
  }
  return "To define an input for the analog stick, prepare the device you want to use (joystick "
         "or mouse),\nthen click the OK button below.  Project Morvane will wait a half second, "
         "then popup a box that\nwill wait for the control input.  The small delay is to avoid "
         "any potential spurious messages\nfrom any device.\n\nThis message will not appear "
         "again.  Please consult MORVAN.DOC if you have any questions.\nWhen you are ready, "
         "click OK.";
}

bool TakeCaptureHelpTurn(CaptureType type) {
  std::atomic<bool>& shown = type == CaptureType::Digital ? digitalHelpShown : analogHelpShown;
  // exchange returns the old value, so only the first caller for each type gets true until
  // ResetCaptureHelp.
  return !shown.exchange(true);
}

void ResetCaptureHelp() {
  digitalHelpShown.store(false);
  analogHelpShown.store(false);
}

bool IsRefusedKey(uint8_t code) {
  return code == Key::LeftAlt || code == Key::RightAlt || code == Key::LeftWin ||
         code == Key::RightWin || code == Key::AppMenu;
}

CaptureSession::CaptureSession(InputDevices& devices, CaptureType type)
    : devices_(devices), type_(type) {}

CaptureSession::~CaptureSession() { End(); }

// The cooperation is taken before Acquire replaces it, so End can restore the window that had the
// devices. The keyboard and joystick reads are thrown away. The mouse read empties the movement
// that built up before the capture, and that amount becomes the baseline.
void CaptureSession::Begin(CooperativeWindow* box) {
  previous_ = devices_.CurrentCooperation();
  begun_ = true;
  devices_.Acquire(box);
  uint8_t keys[256];
  JoystickState joystick;
  MouseState mouse;
  devices_.ReadKeyboard(keys);
  devices_.ReadJoystick(joystick);
  devices_.ReadMouse(mouse);
  baselineX_ = mouse.x;
  baselineY_ = mouse.y;
}

CaptureStep CaptureSession::Poll() {
  CaptureStep step;
  // Before Begin or after End, a look returns a step with done false and nothing taken.
  if (!begun_) return step;
  uint8_t keys[256];
  JoystickState joystick;
  MouseState mouse;
  devices_.ReadKeyboard(keys);
  devices_.ReadJoystick(joystick);
  devices_.ReadMouse(mouse);

  // Keys count for the buttons only. Every key is looked at, so of several held the highest code is taken,
  // and a refused key held beside an accepted one is reported and the
  // accepted one still taken.
  for (int code = 0; code < 256 && type_ == CaptureType::Digital; ++code) {
    // For analog captures the loop condition is false, so keys are never examined.
    if (!(keys[code] & kDown)) continue;
    if (IsRefusedKey(static_cast<uint8_t>(code))) {
      step.refused = true;
    } else {
      step.taken = true;
      step.kind = Keyboard;
      step.code = static_cast<uint8_t>(code);
    }
  }
  // A refused key in this look skips the joystick and mouse entirely.
  if (!step.taken && !step.refused) {
    if (type_ == CaptureType::Analog) {
      // The stick is checked before the mouse; std::abs works on the int16 promoted to int, so
      // -32768 is handled.
      if (std::abs(joystick.axisX) > kStickThreshold || std::abs(joystick.axisY) > kStickThreshold) {
        step.taken = true;
        step.kind = JoystickAnalog;
      } else if (std::abs(mouse.x - baselineX_) > kMouseThreshold ||
                 std::abs(mouse.y - baselineY_) > kMouseThreshold) {
        step.taken = true;
        step.kind = MouseAnalog;
      }
    } else {
      // Later buttons overwrite earlier ones, so the highest held index wins, and a joystick
      // button beats a mouse button.
      for (int button = 0; button < JoystickState::kButtons; ++button) {
        if (joystick.buttons[button] & kDown) {
          step.taken = true;
          step.kind = JoystickButton;
          step.code = static_cast<uint8_t>(button);
        }
      }
      if (!step.taken) {
        for (int button = 0; button < 4; ++button) {
          if (mouse.buttons[button] & kDown) {
            step.taken = true;
            step.kind = MouseButton;
            step.code = static_cast<uint8_t>(button);
          }
        }
      }
    }
  }
  step.done = step.taken || step.refused;
  // The session ends on its own; a new capture needs Begin again.
  if (step.done) End();
  return step;
}

void CaptureSession::End() {
  // Makes End safe to repeat, including from the destructor.
  if (!begun_) return;
  begun_ = false;
  devices_.Unacquire();
  devices_.RestoreCooperation(previous_);
}

}  // namespace Input
