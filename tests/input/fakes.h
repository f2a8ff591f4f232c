// Stand-ins for the desktop window and the game controller, so the devices
// can be driven without a window system or hardware.
#pragma once

#include <atomic>
#include <functional>

#include "input/devices.h"
#include "input/mapping.h"
#include "core/settings.h"

namespace InputTest {

class FakeWindow : public Input::CooperativeWindow {
 public:
  bool IsForeground() const override {
    ++queries;
    if (onQuery) onQuery();
    return foreground.load();
  }
  void ConfinePointer(bool confine) override { confined.store(confine); }

  std::atomic<bool> foreground{true};
  std::atomic<bool> confined{false};
  mutable std::atomic<int> queries{0};
  std::function<void()> onQuery;
};

class FakeJoystick : public Input::JoystickDevice {
 public:
  bool Present() override { return plugged; }
  bool Read(Input::JoystickState& out) override {
    if (!plugged) return false;
    out = state;
    return true;
  }
  void Press(int button, bool down = true) { state.buttons[button] = down ? Input::kDown : 0; }

  bool plugged = true;
  Input::JoystickState state;
};

// Settings as a first run leaves them, for every test.
class SettingsGuard {
 public:
  SettingsGuard() { Settings::settings = Settings::DefaultSettings(); }
  ~SettingsGuard() { Settings::settings = Settings::DefaultSettings(); }
};

inline Settings::ControllerSettings& Record(int n) { return Settings::settings.controllers[n]; }

inline void Map(int n, int control, uint8_t kind, uint8_t code) {
  Record(n).kind[control] = kind;
  Record(n).code[control] = code;
}

}  // namespace InputTest
