/*
 * Implements the Host interface for the desktop program. The constructor wires the game
 * controllers into the input devices and attaches the console audio output, and the input thread
 * and console audio follow the emulation thread through EmulationStarting and EmulationStopped.
 * RunDesktop calls Shutdown and the destructor calls it again, so its steps run twice at program
 * end.
 */
#include "shell/desktop_host.h"

#include <cstdio>

#include "audio/audio_output.h"
#include "core/run_control.h"
#include "hw/ai.h"
#include "input/qt/input_event_filter.h"
#include "video/display.h"

namespace Shell {

// The input thread shares devices_ with the console. The fullscreen toggle is only posted, so the
// input thread never blocks on the emulation thread.
DesktopHost::DesktopHost(QtUserInterface* ui)
    : ui_(ui),
      inputThread_(
          devices_, [] { return Video::display.depth.load() != 8; },
          // Posted: the switch happens on the emulation thread, between two
          // instructions, and the input thread never waits for it.
          [] { Video::RequestToggleFullScreen(); }),
      console_(AI::BufferPlayed) {
  // The controllers are attached even when unavailable; a missing controller then reads as nothing
  // held, and only a note on stderr says why.
  devices_.SetJoystickDevice(&pads_);
  if (!pads_.Available()) {
    std::fprintf(stderr, "Game controllers are not available: %s\n", pads_.Error().c_str());
  }
  // Detached again in Shutdown, after the sound output has been shut down.
  AudioOutput::AttachConsole(&console_);
}

DesktopHost::~DesktopHost() { Shutdown(); }

void DesktopHost::AttachInput(QWidget* picture) {
  filter_ = new Input::Gui::InputEventFilter(devices_, picture);
}

bool DesktopHost::StartAudio() { return AudioOutput::StartAudioOutput(); }

void DesktopHost::Shutdown() {
  inputThread_.Stop();
  devices_.Release();
  AudioOutput::ShutdownAudioOutput();
  AudioOutput::AttachConsole(nullptr);
}

DisplayOutput& DesktopHost::Display() { return Video::Output(); }

void DesktopHost::EmulationStarting() {
  if (!inputThread_.Start()) {
    ui_->ShowMessage("Unable to initialize input thread.  Hmm... this is very bad.", "",
                     MessageOwner::MainWindow);
  }
  // Each start clears the stick state left from the previous run.
  devices_.ResetStick();
  AudioOutput::ResumeConsoleAudio();
}

void DesktopHost::EmulationStopped() {
  inputThread_.Stop();
  AudioOutput::StopConsoleAudio();
}

void DesktopHost::AcquireInput() {
  // Until AttachInput has run there is no event filter, so acquiring input does nothing.
  if (filter_ != nullptr) devices_.Acquire(filter_);
}

void DesktopHost::ReleaseInput() { devices_.Unacquire(); }

}  // namespace Shell
