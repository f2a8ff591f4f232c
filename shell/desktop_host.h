// The desktop program's host: the Qt user interface and the video output's
// window back-ends. The console's audio and controllers are answered as in
// a run without a window until the sound engine and the input devices are
// part of the program.
#pragma once

#include "audio/console_audio.h"
#include "core/host.h"
#include "input/controllers.h"
#include "shell/qt_user_interface.h"

namespace Shell {

class DesktopHost : public Host {
 public:
  explicit DesktopHost(QtUserInterface* ui);

  UserInterface& Ui() override { return *ui_; }
  ConsoleAudioSink& Audio() override { return audio_; }
  ControllerInput& Controllers() override { return controllers_; }
  DisplayOutput& Display() override;

 private:
  QtUserInterface* ui_;
  HeadlessAudioSink audio_;
  HeadlessControllers controllers_;
};

}  // namespace Shell
