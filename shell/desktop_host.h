// The desktop program's host: the Qt user interface, the sound engine for
// the console's audio, the keyboard, mouse and game controllers as the
// console's controllers, and the video output's window back-ends. Its
// companions start and stop with the emulation thread: the input thread
// (Alt+Enter) and the console's voices.
#pragma once

#include <memory>

#include "audio/console_output.h"
#include "core/host.h"
#include "input/devices.h"
#include "input/input_thread.h"
#include "input/sdl/game_controllers.h"
#include "shell/qt_user_interface.h"

namespace Input::Gui {
class InputEventFilter;
}

class QWidget;

namespace Shell {

class DesktopHost : public Host {
 public:
  explicit DesktopHost(QtUserInterface* ui);
  ~DesktopHost() override;

  // The keyboard and mouse come from the picture widget's events.
  void AttachInput(QWidget* picture);
  // Opens the sound output as the settings say; false (after the message
  // unless audio is disabled) when it cannot be opened.
  bool StartAudio();
  // At program end, after the emulation thread has stopped: the devices
  // and the sound output go.
  void Shutdown();

  Input::InputDevices& Devices() { return devices_; }

  UserInterface& Ui() override { return *ui_; }
  ConsoleAudioSink& Audio() override { return console_; }
  ControllerInput& Controllers() override { return devices_; }
  DisplayOutput& Display() override;
  void EmulationStarting() override;
  void EmulationStopped() override;
  void AcquireInput() override;
  void ReleaseInput() override;

 private:
  QtUserInterface* ui_;
  Input::InputDevices devices_;
  Input::Sdl::GameControllers pads_;
  Input::InputThread inputThread_;
  Input::Gui::InputEventFilter* filter_ = nullptr;  // owned by the picture widget
  ConsoleAudioOutput console_;
};

}  // namespace Shell
