// The one way the machine reaches the world outside it: the user interface,
// the sound card, the controllers, the picture, and the companions that
// start and stop with the emulation thread. The machine libraries see only
// these interfaces; the desktop program installs a host made of Qt, SDL and
// the sound engine, the headless runner and the tests one that records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user_interface.h"

// --- the console's audio --------------------------------------------------------

// Where the AI chip's buffers go. Called on the emulation thread only. A
// sink reports each buffer as played exactly once, on any thread, through
// the completion it was made with; it never waits for the emulation thread.
class ConsoleAudioSink {
 public:
  virtual ~ConsoleAudioSink() = default;
  // length bytes of 16-bit stereo samples (or 8-bit, by the sample bits) in
  // RDRAM, words in host order as the flat memory keeps them. The bytes stay
  // valid only for the call.
  virtual void PlayConsoleBuffer(const uint8_t* samples, uint32_t length) = 0;
  virtual void SetConsoleAudioRate(int hz) = 0;
  virtual void SetConsoleSampleBits(int bits) = 0;
};

// --- the controllers --------------------------------------------------------------

// Control indices, as mapped in the controller settings and as the PIF's
// button answer orders them.
namespace Control {
enum : int {
  A = 0, B = 1, Z = 2, L = 3, R = 4, Start = 5,
  CUp = 6, CLeft = 7, CRight = 8, CDown = 9,
  DUp = 10, DLeft = 11, DRight = 12, DDown = 13,
};
inline constexpr int kCount = 14;
}  // namespace Control

// The controllers as the PIF asks for them, on the emulation thread.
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

// --- the picture -------------------------------------------------------------------

// What the VI tells the video output, on the emulation thread.
class DisplayOutput {
 public:
  virtual ~DisplayOutput() = default;
  virtual void SetFramePixelSize(int bits) = 0;
  virtual void SetFrameOrigin(uint32_t origin) = 0;
  virtual void SetFrameWidth(uint32_t width) = 0;
  virtual void SetBlank(bool blank) = 0;
  // The vertical retrace: the frame buffer becomes the picture.
  virtual void PresentFrame() = 0;
  // Back to "no picture" at every emulation start.
  virtual void ResetPicture() = 0;
};

// --- the host ----------------------------------------------------------------------

class Host {
 public:
  virtual ~Host() = default;
  virtual UserInterface& Ui() = 0;
  virtual ConsoleAudioSink& Audio() = 0;
  virtual ControllerInput& Controllers() = 0;
  virtual DisplayOutput& Display() = 0;
  // The companions of the emulation thread (input polling, console audio)
  // start before it and stop after it.
  virtual void EmulationStarting() {}
  virtual void EmulationStopped() {}
  // Reading the keyboard and mouse for the game stops while dialogs and
  // loads have the window, and starts again after.
  virtual void AcquireInput() {}
  virtual void ReleaseInput() {}
  // Text the running program prints for its developer (through the
  // IS-Viewer port), on the emulation thread. It goes to the terminal
  // (stderr) unless the host has a better place for it.
  virtual void ProgramOutput(const char* text, std::size_t length);
};

// The host in use. Until one is installed a bare host answers: messages go
// to stderr, buffers and pictures go nowhere, no controller is plugged in.
Host& GetHost();
// Installs a host (null puts the bare one back). The host must outlive its
// use; install it before the machine starts.
void SetHost(Host* host);
// Whether a host other than the bare one is installed.
bool HostInstalled();

inline UserInterface& UI() { return GetHost().Ui(); }
