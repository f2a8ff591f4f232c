// The host of runs without a window (the headless runner, tests): messages
// to stderr and recorded, the console's audio completed at once (and, when
// asked, recorded to a WAV file), controller 1 plugged in with nothing
// held, the picture kept by the video output for screenshots, and the
// program's IS-Viewer text on standard output. Tests may put parts of
// their own in its place.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "audio/console_audio.h"
#include "core/host.h"
#include "input/controllers.h"

class HeadlessHost : public Host {
 public:
  HeadlessHost();

  UserInterface& Ui() override { return ui_ != nullptr ? *ui_ : ownUi_; }
  ConsoleAudioSink& Audio() override { return audio_ != nullptr ? *audio_ : ownAudio_; }
  ControllerInput& Controllers() override {
    return controllers_ != nullptr ? *controllers_ : ownControllers_;
  }
  DisplayOutput& Display() override;

  // Replaces a part; null brings back the host's own.
  void Use(UserInterface* ui) { ui_ = ui; }
  void Use(ConsoleAudioSink* audio) { audio_ = audio; }
  void Use(ControllerInput* controllers) { controllers_ = controllers; }

  // The program's text goes to standard output, where a script running the
  // program reads it (or to the stream given; null: standard output).
  void ProgramOutput(const char* text, std::size_t length) override;
  void SendProgramOutputTo(std::FILE* out) { programOutput_ = out; }
  // Whether writing the program's text failed since the last call.
  bool TakeOutputFailure();

 private:
  HeadlessUserInterface ownUi_;
  HeadlessAudioSink ownAudio_;
  HeadlessControllers ownControllers_;
  UserInterface* ui_ = nullptr;
  ConsoleAudioSink* audio_ = nullptr;
  ControllerInput* controllers_ = nullptr;
  std::FILE* programOutput_ = nullptr;
  std::atomic<bool> outputFailed_{false};
};

namespace Machine {

// The host InitMachine installs when none is.
HeadlessHost& DefaultHost();

}  // namespace Machine
