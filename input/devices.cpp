/*
 * Keeps raw input from the window toolkit in atomics that readers copy only while the matching
 * acquired flag is set. windowMutex_ guards the cooperative window and wanted_. Acquisition sets
 * the keyboard and mouse flags only for a foreground window, and the joystick flag also needs a
 * device that is present. A read that finds its device lost first calls ReacquireForRead, which
 * acquires again only if Acquire was not undone by Unacquire. Losing or forgetting the window, and
 * restoring a cooperation, all clear the flags, so the next read acquires again.
 */
#include "input/devices.h"

#include <cstring>

namespace Input {

InputDevices::InputDevices() = default;

// Release drops the window and the joystick device as well as the acquisition.
InputDevices::~InputDevices() { Release(); }

// --- Raw input ---

void InputDevices::SetKey(uint8_t code, bool down) {
  // Any uint8_t code indexes the 256 entries; only kDown or 0 is stored.
  keys_[code].store(down ? kDown : 0, std::memory_order_relaxed);
}

void InputDevices::AddMouseMotion(int32_t dx, int32_t dy, int32_t dz) {
  // Movement while the mouse is not acquired is dropped, not saved for later.
  if (!mouseAcquired_.load(std::memory_order_relaxed)) return;
  mouseX_.fetch_add(dx, std::memory_order_relaxed);
  mouseY_.fetch_add(dy, std::memory_order_relaxed);
  mouseZ_.fetch_add(dz, std::memory_order_relaxed);
}

void InputDevices::SetMouseButton(int button, bool down) {
  if (button < 0 || button >= 4) return;
  mouseButtons_[button].store(down ? kDown : 0, std::memory_order_relaxed);
}

void InputDevices::ClearDeviceState() {
  for (auto& key : keys_) key.store(0, std::memory_order_relaxed);
  for (auto& button : mouseButtons_) button.store(0, std::memory_order_relaxed);
  mouseX_.store(0, std::memory_order_relaxed);
  mouseY_.store(0, std::memory_order_relaxed);
  mouseZ_.store(0, std::memory_order_relaxed);
}

void InputDevices::WindowLost(CooperativeWindow* window) {
  std::lock_guard<std::mutex> lock(windowMutex_);
  // Only the window the devices belong to counts; wanted_ is kept, so reads acquire again when it
  // comes back.
  if (window != window_) return;
  keyboardAcquired_.store(false);
  mouseAcquired_.store(false);
  joystickAcquired_.store(false);
}

void InputDevices::ForgetWindow(CooperativeWindow* window) {
  std::lock_guard<std::mutex> lock(windowMutex_);
  if (window != window_) return;
  // Cleared under the mutex, so ReacquireForRead can no longer reach the window once this returns.
  window_ = nullptr;
  keyboardAcquired_.store(false);
  mouseAcquired_.store(false);
  joystickAcquired_.store(false);
}

void InputDevices::SetJoystickDevice(JoystickDevice* joystick) { joystick_.store(joystick); }

// --- Acquisition ---

void InputDevices::AcquireLocked(CooperativeWindow* window) {
  window_ = window;
  // Keyboard and mouse belong to the window in the foreground only, so a
  // game never reads keys meant for another program or dialog.
  const bool foreground = window != nullptr && window->IsForeground();
  keyboardAcquired_.store(foreground);
  mouseAcquired_.store(foreground);
  if (window != nullptr) window->ConfinePointer(foreground);
  JoystickDevice* joystick = joystick_.load();
  joystickAcquired_.store(foreground && joystick != nullptr && joystick->Present());
  // Recentres the shared stick on every acquisition, including those made by reads.
  ResetStick();
}

void InputDevices::Acquire(CooperativeWindow* window) {
  std::lock_guard<std::mutex> lock(windowMutex_);
  // The old window lets the pointer go before another window takes the devices.
  if (window_ != nullptr && window_ != window) window_->ConfinePointer(false);
  wanted_ = true;
  AcquireLocked(window);
}

void InputDevices::Unacquire() {
  std::lock_guard<std::mutex> lock(windowMutex_);
  wanted_ = false;
  keyboardAcquired_.store(false);
  mouseAcquired_.store(false);
  joystickAcquired_.store(false);
  if (window_ != nullptr) window_->ConfinePointer(false);
}

void InputDevices::Release() {
  Unacquire();
  // Unacquire takes the mutex itself, so it must run before this lock is taken.
  std::lock_guard<std::mutex> lock(windowMutex_);
  window_ = nullptr;
  joystick_.store(nullptr);
}

InputDevices::Cooperation InputDevices::CurrentCooperation() {
  std::lock_guard<std::mutex> lock(windowMutex_);
  return {window_, wanted_};
}

void InputDevices::RestoreCooperation(Cooperation cooperation) {
  std::lock_guard<std::mutex> lock(windowMutex_);
  if (window_ != nullptr && window_ != cooperation.window) window_->ConfinePointer(false);
  window_ = cooperation.window;
  wanted_ = cooperation.wanted;
  // The next read acquires again, if the window allows it by then.
  keyboardAcquired_.store(false);
  mouseAcquired_.store(false);
  joystickAcquired_.store(false);
}

void InputDevices::ReacquireForRead() {
  std::lock_guard<std::mutex> lock(windowMutex_);
  if (wanted_ && window_ != nullptr) AcquireLocked(window_);
}

// --- Reads ---

void InputDevices::ReadKeyboard(uint8_t (&keys)[256]) {
  int idle = 0;
  // Moves from 0 to 1 only if no other read is under way; the losing thread gets all keys up
  // instead of waiting.
  if (!keyboardReads_.compare_exchange_strong(idle, 1)) {
    std::memset(keys, 0, sizeof keys);
    return;
  }
  if (!keyboardAcquired_.load()) ReacquireForRead();
  if (keyboardAcquired_.load()) {
    for (int i = 0; i < 256; ++i) keys[i] = keys_[i].load(std::memory_order_relaxed);
  } else {
    std::memset(keys, 0, sizeof keys);
  }
  keyboardReads_.store(0);
}

void InputDevices::ReadMouse(MouseState& mouse) {
  if (!mouseAcquired_.load()) ReacquireForRead();
  if (!mouseAcquired_.load()) {
    mouse = MouseState{};
    return;
  }
  // exchange hands each movement to exactly one read and restarts the count from zero.
  mouse.x = mouseX_.exchange(0, std::memory_order_relaxed);
  mouse.y = mouseY_.exchange(0, std::memory_order_relaxed);
  mouse.z = mouseZ_.exchange(0, std::memory_order_relaxed);
  for (int i = 0; i < 4; ++i) mouse.buttons[i] = mouseButtons_[i].load(std::memory_order_relaxed);
}

void InputDevices::ReadJoystick(JoystickState& joystick) {
  if (!joystickAcquired_.load()) ReacquireForRead();
  JoystickDevice* device = joystick_.load();
  if (joystickAcquired_.load() && device != nullptr && device->Read(joystick)) return;
  // Also reached when the device's Read fails, which gives a zeroed state.
  joystick = JoystickState{};
  // Unplugged since it was acquired: the next read looks for another one.
  joystickAcquired_.store(false);
}

void InputDevices::ResetStick() {
  stickX_.store(0, std::memory_order_relaxed);
  stickY_.store(0, std::memory_order_relaxed);
}

}  // namespace Input
