// The controllers as the PIF asks for them: which are plugged in, which
// controls are held and where the stick points. The desktop shell answers
// from the keyboard, mouse and game controllers; HeadlessControllers from
// the settings' defaults, and tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

// Control indices, as mapped in the controller settings.
namespace Control {
enum : int {
  A = 0, B = 1, Z = 2, L = 3, R = 4, Start = 5,
  CUp = 6, CLeft = 7, CRight = 8, CDown = 9,
  DUp = 10, DLeft = 11, DRight = 12, DDown = 13,
};
inline constexpr int kCount = 14;
}  // namespace Control

class ControllerInput {
 public:
  virtual ~ControllerInput() = default;
  // Picks controller n (0-3) and reads its devices once; the queries below
  // answer for it.
  virtual void SelectController(int n) = 0;
  virtual bool IsPressed(int control) = 0;
  virtual int8_t StickX() = 0;
  virtual int8_t StickY() = 0;
  virtual bool IsEnabled(int n) = 0;
};

// The controllers in use; a HeadlessControllers until the shell installs
// its own.
ControllerInput& Controllers();
void SetControllerInput(ControllerInput* input);

// Controller 1 plugged in, 2-4 not, nothing held: the settings' defaults.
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
