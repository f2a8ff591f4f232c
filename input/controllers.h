// Controllers for runs without a window: controller 1 plugged in, 2-4 not,
// nothing held (the settings' defaults); tests press controls and move the
// stick directly. The desktop program answers the PIF from the keyboard,
// the mouse and game controllers instead.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/host.h"

class HeadlessControllers : public ControllerInput {
 public:
  void SelectController(int n) override;
  bool IsPressed(int control) override;
  int8_t StickX() override;
  int8_t StickY() override;
  bool IsEnabled(int n) override;

  void SetEnabled(int n, bool enabled);
  void SetPressed(int n, int control, bool pressed);
  void SetStick(int n, int8_t x, int8_t y);

 private:
  struct Pad {
    bool enabled = false;
    std::array<bool, Control::kCount> pressed{};
    int8_t x = 0;
    int8_t y = 0;
  };
  std::mutex mutex_;
  std::array<Pad, 4> pads_{Pad{true}, Pad{}, Pad{}, Pad{}};
  int selected_ = 0;
};
