/*
 * Runs a background thread that wakes every kPollMilliseconds and calls PollOnce, which triggers
 * toggleFullScreen when a picture is up and Alt+Enter is held now or was noted by the devices
 * since the last look. Start clears stop_ and spawns Run. Stop sets stop_ under the mutex and
 * notifies, so a Wait in progress ends at once and the join never sits out a poll or the pause
 * after a toggle.
 */
#include "input/input_thread.h"

#include <chrono>
#include <system_error>

#include "input/key_table.h"

namespace Input {

InputThread::InputThread(InputDevices& devices, std::function<bool()> pictureUp,
                         std::function<void()> toggleFullScreen)
    : devices_(devices),
      pictureUp_(std::move(pictureUp)),
      toggleFullScreen_(std::move(toggleFullScreen)) {}

InputThread::~InputThread() { Stop(); }

bool InputThread::Start() {
  if (thread_.joinable()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void InputThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool InputThread::Wait(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for with a predicate returns true only when stop_ became set, so Wait returns false
  // exactly when Run must end.
  return !wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_; });
}

void InputThread::Run() {
  while (Wait(kPollMilliseconds)) {
    if (PollOnce() && !Wait(kAfterToggleMilliseconds)) break;
  }
}

bool InputThread::PollOnce() {
  // A press noted before a picture was up does not switch later.
  const bool pressedSinceLastLook = devices_.TakeAltEnter();
  if (!pictureUp_ || !pictureUp_()) return false;
  uint8_t keys[256];
  devices_.ReadKeyboard(keys);
  const bool alt = (keys[Key::LeftAlt] & kDown) || (keys[Key::RightAlt] & kDown);
  const bool held = alt && (keys[Key::Enter] & kDown);
  if (!held && !pressedSinceLastLook) return false;
  if (toggleFullScreen_) toggleFullScreen_();
  return true;
}

}  // namespace Input
