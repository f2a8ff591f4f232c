// Taking a new input for a control in the configuration dialog: the devices
// are acquired for the capture box, then looked at again and again until
// the user presses a key or button (or moves the mouse or stick, for the
// analog input). The waits between the looks belong to the caller.
#pragma once

#include <cstdint>

#include "input/devices.h"

namespace Input {

enum class CaptureType { Digital = 1, Analog = 2 };

// The help shown before the first capture of each type in a run.
const char* CaptureHelpText(CaptureType type);
inline constexpr const char* kCaptureHelpCaption = "Configuration Info";
// True the first time it is asked for each type in this run.
bool TakeCaptureHelpTurn(CaptureType type);
// For tests: as at program start.
void ResetCaptureHelp();

inline constexpr const char* kRefusedKeyText = "Sorry, that key can not be used!  Try again.";
// Keys that belong to the desktop (the window menu, the Windows keys).
bool IsRefusedKey(uint8_t code);

// How long the capture waits before it begins, so that the click that
// started it is not taken, and between two looks at the devices.
inline constexpr int kCaptureSettleMilliseconds = 500;
inline constexpr int kCapturePollMilliseconds = 10;

struct CaptureStep {
  bool done = false;     // the capture is over
  bool refused = false;  // a refused key was held: tell the user
  bool taken = false;    // kind and code hold the new input
  uint8_t kind = 0;
  uint8_t code = 0;
};

class CaptureSession {
 public:
  CaptureSession(InputDevices& devices, CaptureType type);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Acquires the devices for the capture box and reads them once, for the
  // mouse's resting values.
  void Begin(CooperativeWindow* box);
  // One look at the devices.
  CaptureStep Poll();
  // Lets the devices go and gives them back to the window that had them
  // before; called by the destructor if not before.
  void End();

 private:
  InputDevices& devices_;
  CaptureType type_;
  bool begun_ = false;
  InputDevices::Cooperation previous_;
  int32_t baselineX_ = 0;
  int32_t baselineY_ = 0;
};

}  // namespace Input
