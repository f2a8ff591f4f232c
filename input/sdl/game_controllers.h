// Game controllers (pads with the usual layout: four face buttons, a D-pad,
// shoulders, triggers and sticks) through SDL's game-controller API. The
// first one plugged in is the joystick; when it goes, the next one plugged
// in takes its place. Buttons are numbered as SDL numbers them, with the
// two triggers as buttons 21 and 22.
#pragma once

#include <mutex>
#include <string>

#include "input/devices.h"

struct _SDL_GameController;

namespace Input::Sdl {

// Numbers of the triggers read as buttons (half way down counts).
inline constexpr int kLeftTriggerButton = 21;
inline constexpr int kRightTriggerButton = 22;

class GameControllers : public JoystickDevice {
 public:
  // Starts SDL's game-controller support; when that fails, Error() tells
  // why and no controller is ever present.
  GameControllers();
  ~GameControllers() override;
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  bool Available() const { return started_; }
  const std::string& Error() const { return error_; }
  // The open controller's name, or "".
  std::string Name();

  bool Present() override;
  bool Read(JoystickState& state) override;

 private:
  // Brings SDL's view up to date, drops an unplugged controller and opens
  // a newly plugged one. Under mutex_.
  void Update();

  std::mutex mutex_;  // SDL's controller calls come from several threads
  bool started_ = false;
  std::string error_;
  _SDL_GameController* controller_ = nullptr;
};

}  // namespace Input::Sdl
