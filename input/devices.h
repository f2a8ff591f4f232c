// The keyboard, the mouse and the game controller as the machine reads
// them, and the controllers the PIF asks about, built from them through the
// mapping records of the settings.
//
// The devices work like this: the window toolkit feeds raw input (keys
// down, relative mouse movement, mouse buttons) at any time; a device
// gives that input to a reader only while it is acquired, and it is
// acquired only while its cooperative window is in the foreground. A read
// of a device that is not acquired first acquires again with the window
// remembered from the last Acquire, so input comes back by itself when
// the window does. Unacquire stops that until the next Acquire.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "input/controllers.h"
#include "core/settings.h"

namespace Input {

inline constexpr uint8_t kDown = 0x80;

// The window whose focus decides whether the devices may be read; the
// desktop shell's picture widget, or the configuration dialog's capture box.
class CooperativeWindow {
 public:
  virtual ~CooperativeWindow() = default;
  // Any thread: the window is the active one on the desktop.
  virtual bool IsForeground() const = 0;
  // Any thread: keep the mouse pointer inside the window (grabbed, hidden,
  // re-centred) or let it go. The window applies it on its own thread, and
  // only while it is in the foreground.
  virtual void ConfinePointer(bool confine) = 0;
};

struct MouseState {
  int32_t x = 0;  // movement since the previous read
  int32_t y = 0;  // down positive
  int32_t z = 0;  // wheel
  uint8_t buttons[4] = {};  // kDown: left, right, middle, first extra
};

struct JoystickState {
  static constexpr int kButtons = 32;
  uint8_t buttons[kButtons] = {};  // kDown
  int16_t axisX = 0;  // the left stick, -32768..32767, right positive
  int16_t axisY = 0;  // down positive
};

// Game controllers, plugged in or out at any time.
class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  // Any thread: a game controller is plugged in.
  virtual bool Present() = 0;
  // Any thread: its state now; false when none is plugged in (any more).
  virtual bool Read(JoystickState& state) = 0;
};

class InputDevices : public ControllerInput {
 public:
  InputDevices();
  ~InputDevices() override;

  // --- Raw input, from the window toolkit (devices.cpp) ---
  void SetKey(uint8_t code, bool down);
  // Counted only while the mouse is acquired, as a relative device does.
  void AddMouseMotion(int32_t dx, int32_t dy, int32_t dz = 0);
  void SetMouseButton(int button, bool down);
  // Keys and buttons up, movement dropped: what was held while the window
  // had no focus is not known.
  void ClearDeviceState();
  // The window lost the foreground: the devices it holds are lost.
  void WindowLost(CooperativeWindow* window);
  // Alt+Enter was pressed: kept until the input thread takes it, so a press
  // shorter than its look at the keys still switches the display.
  void NoteAltEnter() { altEnter_.store(true); }
  bool TakeAltEnter() { return altEnter_.exchange(false); }
  // The window goes away: forgotten, so that nothing calls it any more.
  // Returns only when no other thread is inside one of its calls.
  void ForgetWindow(CooperativeWindow* window);

  // The game controller device; null for none. Set before reads start.
  void SetJoystickDevice(JoystickDevice* joystick);

  // --- Acquisition (devices.cpp) ---
  // Remembers the window and acquires every device it allows, then centres
  // the stick. Called when a game starts or resumes, when the main window
  // comes back, and by the input capture.
  void Acquire(CooperativeWindow* window);
  // Lets every device go; reads give nothing until the next Acquire.
  void Unacquire();
  // At program end.
  void Release();
  bool KeyboardAcquired() const { return keyboardAcquired_.load(); }
  bool MouseAcquired() const { return mouseAcquired_.load(); }
  bool JoystickAcquired() const { return joystickAcquired_.load(); }
  // The window of the last Acquire and whether reads may acquire again;
  // the capture hands the devices back with these.
  struct Cooperation {
    CooperativeWindow* window = nullptr;
    bool wanted = false;
  };
  Cooperation CurrentCooperation();
  void RestoreCooperation(Cooperation cooperation);

  // --- Reads (devices.cpp) ---
  // A read of a device that is lost acquires again first; a device that
  // still cannot be read gives all keys up, no movement and no buttons.
  void ReadKeyboard(uint8_t (&keys)[256]);
  void ReadMouse(MouseState& mouse);
  void ReadJoystick(JoystickState& joystick);
  // Both stick accumulators back to the centre.
  void ResetStick();

  // --- Controllers, for the PIF (controller_read.cpp) ---
  // Reads the keyboard, the game controller and the mouse once.
  void SelectController(int n) override;
  bool IsPressed(int control) override;
  int8_t StickX() override;
  int8_t StickY() override;
  bool IsEnabled(int n) override;

 private:
  void AcquireLocked(CooperativeWindow* window);
  void ReacquireForRead();
  bool InputHeld(uint8_t kind, uint8_t code) const;
  bool ToggleHeld() const;
  void UpdateStick();

  // Raw input; written by the window thread, read by the readers.
  std::array<std::atomic<uint8_t>, 256> keys_{};
  std::array<std::atomic<uint8_t>, 4> mouseButtons_{};
  std::atomic<int32_t> mouseX_{0};
  std::atomic<int32_t> mouseY_{0};
  std::atomic<int32_t> mouseZ_{0};
  std::atomic<bool> altEnter_{false};

  std::atomic<bool> keyboardAcquired_{false};
  std::atomic<bool> mouseAcquired_{false};
  std::atomic<bool> joystickAcquired_{false};
  // Held while the cooperative window is used or replaced, never while
  // waiting for another thread.
  std::mutex windowMutex_;
  CooperativeWindow* window_ = nullptr;
  bool wanted_ = false;  // Acquire called and not undone by Unacquire
  std::atomic<JoystickDevice*> joystick_{nullptr};

  // The emulation thread and the input thread both read the keyboard; a
  // read that finds another one under way sees all keys up.
  std::atomic<int> keyboardReads_{0};

  // Shared by all controllers; the window thread's Acquire centres them.
  std::atomic<int32_t> stickX_{0};
  std::atomic<int32_t> stickY_{0};

  // What the last SelectController read (the thread that reads the
  // controllers only).
  int selected_ = 0;
  Settings::ControllerSettings record_{};
  uint8_t keyboard_[256] = {};
  MouseState mouse_;
  JoystickState joystickState_;
  bool stickDone_ = false;
  int8_t stickXNow_ = 0;
  int8_t stickYNow_ = 0;
};

}  // namespace Input
