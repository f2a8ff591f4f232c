/*
 * Polls one SDL game controller for the joystick device. The constructor starts SDL's controller
 * support and turns off its event queues. Each public call takes mutex_ and runs Update, which
 * refreshes SDL's state and swaps in a newly plugged controller. The call then reads that
 * controller directly, with the two trigger axes turned into buttons.
 */
#include "input/sdl/game_controllers.h"

#include <SDL.h>

namespace Input::Sdl {

namespace {

// About half of the 32767 that SDL reports for a fully pressed trigger.
constexpr int16_t kTriggerDown = 16384;

}  // namespace

GameControllers::GameControllers() {
  // No SDL window exists to have the focus; the desktop window's focus is
  // checked by the devices themselves.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // On failure error_ keeps SDL's message and started_ stays false, so Update returns at once and
  // Present and Read report no controller.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    error_ = SDL_GetError();
    return;
  }
  started_ = true;
  // The state is polled; queued controller events would only pile up.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
}

// The subsystem is quit only when it was started, which keeps SDL's start and quit calls balanced.
GameControllers::~GameControllers() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (controller_ != nullptr) SDL_GameControllerClose(controller_);
  controller_ = nullptr;
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GameControllers::Update() {
  if (!started_) return;
  // Also notices controllers plugged in or pulled out.
  SDL_GameControllerUpdate();
  // A detached controller is closed first, so the search below can pick up its replacement on this
  // same call.
  if (controller_ != nullptr && !SDL_GameControllerGetAttached(controller_)) {
    SDL_GameControllerClose(controller_);
    controller_ = nullptr;
  }
  if (controller_ != nullptr) return;
  const int count = SDL_NumJoysticks();
  // The lowest-numbered device SDL recognises as a game controller is chosen. If opening it fails,
  // controller_ stays null and the loop tries the next one.
  for (int i = 0; i < count && controller_ == nullptr; ++i) {
    if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
  }
}

std::string GameControllers::Name() {
  std::lock_guard<std::mutex> lock(mutex_);
  Update();
  const char* name = controller_ != nullptr ? SDL_GameControllerName(controller_) : nullptr;
  return name != nullptr ? name : "";
}

bool GameControllers::Present() {
  std::lock_guard<std::mutex> lock(mutex_);
  Update();
  return controller_ != nullptr;
}

bool GameControllers::Read(JoystickState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  Update();
  // Cleared before the check, so without a controller the caller gets every button released and
  // both axes at 0.
  state = JoystickState{};
  if (controller_ == nullptr) return false;
  // Stops below button 21, so the two trigger slots are set only from the axes.
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX && button < kLeftTriggerButton; ++button) {
    if (SDL_GameControllerGetButton(controller_, static_cast<SDL_GameControllerButton>(button))) {
      state.buttons[button] = kDown;
    }
  }
  if (SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kTriggerDown) {
    state.buttons[kLeftTriggerButton] = kDown;
  }
  if (SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerDown) {
    state.buttons[kRightTriggerButton] = kDown;
  }
  // Raw stick values, with no dead zone applied.
  state.axisX = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
  state.axisY = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
  return true;
}

}  // namespace Input::Sdl
