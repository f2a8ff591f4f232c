/*
 * Keeps four pads behind one mutex so that tests on one thread can set pads while the emulation
 * reads them. Selection and every setter wrap the pad number with n & 3. IsEnabled returns false
 * for numbers outside 0-3 instead of wrapping. Controls outside Control's range read as not
 * pressed, and writes to them are ignored.
 */
#include "input/controllers.h"

void HeadlessControllers::SelectController(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Applies to IsPressed, StickX and StickY until the next selection.
  selected_ = n & 3;
}

bool HeadlessControllers::IsPressed(int control) {
  std::lock_guard<std::mutex> lock(mutex_);
  return control >= 0 && control < Control::kCount && pads_[selected_].pressed[control];
}

int8_t HeadlessControllers::StickX() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pads_[selected_].x;
}

int8_t HeadlessControllers::StickY() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pads_[selected_].y;
}

bool HeadlessControllers::IsEnabled(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  return n >= 0 && n < 4 && pads_[n].enabled;
}

void HeadlessControllers::SetEnabled(int n, bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  pads_[n & 3].enabled = enabled;
}

void HeadlessControllers::SetPressed(int n, int control, bool pressed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (control >= 0 && control < Control::kCount) pads_[n & 3].pressed[control] = pressed;
}

void HeadlessControllers::SetStick(int n, int8_t x, int8_t y) {
  std::lock_guard<std::mutex> lock(mutex_);
  pads_[n & 3].x = x;
  pads_[n & 3].y = y;
}
