/*
 * Implements the main window. The menu comes from BuildMenuTree, and its captureless callback
 * routes each chosen id back into OnCommand, as F5/F7 and posted commands also do. Handlers share
 * state through the atomic flags in shell (romLoaded, debuggerOpen, closing and others). They stop
 * and start the machine with Machine::Pause/Resume, paired with the host releasing and acquiring
 * input. Check marks are set by the handlers from the state they produce, not by the click. Each
 * dialog goes through Run, which deletes it afterwards.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QWindow>

#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "machine/rom_image.h"
#include "machine/save_state.h"
#include "platform/qt/ui_thread.h"
#include "audio/audio_output.h"
#include "audio/music_player.h"
#include "input/qt/controller_dialog.h"
#include "shell/audio_settings_dialog.h"
#include "shell/file_types_dialog.h"
#include "shell/debugger_port.h"
#include "shell/menus.h"
#include "shell/rom_dialogs.h"
#include "shell/rom_loading.h"
#include "shell/video_settings_dialog.h"
#include "shell/window_scale.h"
#include "video/display.h"
#include "video/qt/display_modes.h"
#include "video/qt/picture_widget.h"
#include "video/qt/scaling.h"

namespace Shell {

namespace {

// Negates one atomic member of the global debug options and returns the new value. Toggle uses
// that value as the item's check mark.
template <std::atomic<bool> DebugOptions::*option>
bool Flip() {
  const bool now = !(debug.*option).load();
  (debug.*option).store(now);
  return now;
}

}  // namespace

MainWindow::MainWindow() : picture_(new Video::Backend::PictureWidget(this)) {
  setWindowTitle(QString("%1 %2").arg(kProductName, kVersion));
  setCentralWidget(picture_);
  // The lambda captures nothing, so it converts to the plain CommandCallback pointer. The window
  // travels as the context and is cast back.
  items_ = BuildMenuTree(
      menuBar(),
      [](void* self, int id) { static_cast<MainWindow*>(self)->OnCommand(id); }, this);
  // The table starts with 2x and Integer Scaling checked; this replaces those marks with the scale
  // actually in effect.
  ShowWindowScale();
  move(0, 0);
  picture_->resize(640, 480);
  // The window's height adds the menu bar's, so the picture itself gets the full 640x480.
  resize(640, 480 + menuBar()->sizeHint().height());

  // F5 and F7 save and load the image's quick slot; the keys still reach
  // the game's controllers as well.
  auto* quickSave = new QAction("Quick Save", this);
  quickSave->setShortcut(Qt::Key_F5);
  connect(quickSave, &QAction::triggered, this, [this] { StateCommand(true, true); });
  auto* quickLoad = new QAction("Quick Load", this);
  quickLoad->setShortcut(Qt::Key_F7);
  connect(quickLoad, &QAction::triggered, this, [this] { StateCommand(false, true); });
  addActions({quickSave, quickLoad});

  // Coming back to the program restores the surfaces of a running picture.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && Video::display.depth.load() != 8) {
      Video::Backend::RestoreSurfaces();
    }
  });
}

void MainWindow::EnableItem(int commandId, bool enabled) {
  if (QAction* item = Item(commandId)) item->setEnabled(enabled);
}

void MainWindow::CheckItem(int commandId, bool checked) {
  if (QAction* item = Item(commandId)) item->setChecked(checked);
}

// The runner is either a test's replacement or a modal exec. The dialog is deleted after either
// one, so a runner must not keep the pointer.
void MainWindow::Run(QDialog* dialog) {
  if (runDialog_ != nullptr) {
    runDialog_(dialog);
  } else {
    dialog->exec();
  }
  delete dialog;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Debugger window positions are saved only while the debugger is open and a port is set.
  if (shell.debuggerOpen.load() && debugger_ != nullptr) debugger_->SavePositions();
  // A ROM load in progress sees the flag and gives up.
  shell.closing.store(true);
  event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Before the native window exists, windowHandle() is null and the connection waits for a later
  // show. watchingScreen_ makes sure repeated shows connect only once.
  if (watchingScreen_ || windowHandle() == nullptr) return;
  watchingScreen_ = true;
  // On a screen with another device pixel ratio the same scale takes
  // another number of device pixels: the game's window is sized again.
  connect(windowHandle(), &QWindow::screenChanged, this, [] {
    if (Video::display.depth.load() != 8) Video::Backend::ApplyDisplayMode();
  });
}

// Does nothing without a ROM. With the debugger open, the machine stays paused after the reset and
// only the debugger windows are refreshed.
void MainWindow::ResetCommand() {
  if (!shell.romLoaded.load()) return;
  Machine::ResetMachine();
  Mmio::LogMmioBanner(Rom::loadedImage.path);
  if (!shell.debuggerOpen.load()) {
    Machine::Resume();
    GetHost().AcquireInput();
    // The machine runs again, so a check mark left from a pause would lie.
    CheckItem(Command::Pause, false);
  } else {
    OnCommand(Command::RefreshDebuggerWindows);
  }
  shell.startupPictureShown.store(false);
}

// Ignored while debugging or without a ROM. It decides from gate.Running(), not from the check
// mark, so the mark always ends up matching the machine.
void MainWindow::PauseCommand() {
  if (shell.debuggerOpen.load() || !shell.romLoaded.load()) return;
  if (!Machine::gate.Running()) {
    Machine::Resume();
    GetHost().AcquireInput();
    CheckItem(Command::Pause, false);
  } else {
    Machine::Pause();
    CheckItem(Command::Pause, true);
  }
}

// Quick commands use slot 0 without pausing or touching input. The menu commands pause, release
// input and ask for a file; cancelling the file choice resumes only a machine that was running.
void MainWindow::StateCommand(bool save, bool quick) {
  if (!shell.romLoaded.load()) {
    // Load State is offered without an image, but a state needs its own.
    if (!save) {
      UI().ShowMessage("Open the ROM the state was saved from first, then load the state.",
                       "Load State", MessageOwner::MainWindow);
    }
    return;
  }
  // Captured before any pause, so both a cancelled choice and a failed save or load restore the
  // earlier run state.
  const bool wasRunning = Machine::gate.Running();
  std::string path;
  if (quick) {
    path = SaveState::SlotPath(0);
  } else {
    // The state is the one of the moment the command came, however long
    // the choice takes.
    Machine::Pause();
    GetHost().ReleaseInput();
    if (!ChooseStateFile(this, save, &path)) {
      if (wasRunning) {
        Machine::Resume();
        GetHost().AcquireInput();
      }
      return;
    }
  }
  std::string error;
  // On failure the called function fills error, which becomes the text of the box.
  const bool done = save ? SaveState::SaveToFile(path, &error) : SaveState::LoadFromFile(path, &error);
  if (!done) UI().ShowMessage(error, save ? "Save State" : "Load State", MessageOwner::MainWindow);

  // Example: a save made while running resumes. A successful load with Pause unchecked and no
  // debugger runs even when the machine had been stopped.
  bool run = wasRunning;
  if (done && !save) {
    // A loaded state runs unless the user paused or debugs; a machine a
    // fault had stopped comes back to life with it.
    run = !shell.debuggerOpen.load() && !Item(Command::Pause)->isChecked();
    shell.startupPictureShown.store(false);
    if (shell.debuggerOpen.load()) OnCommand(Command::RefreshDebuggerWindows);
  }
  if (run) {
    Machine::Resume();
    // A quick command never released input, so only the dialog path takes it back.
    if (!quick) GetHost().AcquireInput();
  }
}

// The check mark takes the flag's new value, so the menu shows the option's real state after each
// click.
void MainWindow::Toggle(int commandId, bool (*flip)()) { CheckItem(commandId, flip()); }

// The controller index is stored even when no dialog opens. exchange(true) lets only one
// controller dialog run at a time; a second request returns and leaves the flag set for the first
// dialog to clear.
void MainWindow::ConfigureController(int controller) {
  shell.controllerBeingConfigured.store(controller);
  if (devices_ == nullptr || shell.controllerDialogOpen.exchange(true)) return;
  Input::Gui::RunControllerDialog(*devices_, controller, this);
  shell.controllerDialogOpen.store(false);
}

void MainWindow::ShowWindowScale() {
  const int factor = Video::Backend::WindowScaleFactor();
  // Example: factor 3 checks WindowScale3x and unchecks the other three. This relies on the four
  // scale ids being consecutive.
  for (int n = 1; n <= 4; ++n) CheckItem(Command::WindowScale1x + n - 1, n == factor);
  CheckItem(Command::IntegerScaling, Video::Backend::IntegerScaling());
}

// The new scale takes effect before it is saved. A failed save is only reported, and the scale
// stays in effect for this run.
void MainWindow::ChooseWindowScale(int factor, bool integerScaling) {
  Video::Backend::SetPictureScale(factor, integerScaling);
  ShowWindowScale();
  if (!WindowScale::Save({factor, integerScaling})) {
    UI().ShowMessage("The window scale could not be saved to " + WindowScale::KeyFilePath() + ".",
                     "", MessageOwner::MainWindow);
  }
  // A game's window takes its new size; the start-up picture keeps its own.
  if (Video::display.depth.load() != 8) Video::Backend::ApplyDisplayMode();
  picture_->update();
}

// Order: input is released and the machine paused before the flag is set, then the two menu items
// swap their grey state. A second Enter while open does nothing.
void MainWindow::EnterDebugger() {
  if (shell.debuggerOpen.load()) return;
  GetHost().ReleaseInput();
  Machine::Pause();
  shell.debuggerOpen.store(true);
  EnableItem(Command::EnterDebugger, false);
  EnableItem(Command::CloseDebugger, true);
  if (debugger_ != nullptr) debugger_->Open();
}

// Positions are saved before the windows close. The machine resumes only when a ROM is loaded;
// otherwise there is nothing to run.
void MainWindow::CloseDebugger() {
  if (!shell.debuggerOpen.load()) return;
  if (debugger_ != nullptr) debugger_->SavePositions();
  if (shell.romLoaded.load()) {
    Machine::Resume();
    GetHost().AcquireInput();
    // The machine runs again, so a check mark left from a pause would lie.
    CheckItem(Command::Pause, false);
  }
  shell.debuggerOpen.store(false);
  EnableItem(Command::EnterDebugger, true);
  EnableItem(Command::CloseDebugger, false);
  if (debugger_ != nullptr) debugger_->Close();
}

void MainWindow::OnCommand(int commandId) {
  switch (commandId) {
    case Command::Exit:
      // Queued like a posted quit message: the command in progress ends first.
      PostToUiThread([] { QCoreApplication::quit(); });
      break;
    case Command::About:
      Run(CreateAboutDialog(this));
      break;
    case Command::LoadState:
      StateCommand(false, false);
      break;
    case Command::SaveState:
      StateCommand(true, false);
      break;
    case Command::Reset:
      ResetCommand();
      break;
    case Command::ShowRomInfo:
      // ROM Info needs a loaded image; without one the command does nothing.
      if (shell.romLoaded.load()) Run(CreateRomInfoDialog(this, Rom::loadedImage));
      break;
    case Command::Open:
      // The flag is cleared only when LoadRomImage reports success.
      if (LoadRomImage(nullptr)) shell.startupPictureShown.store(false);
      break;
    case Command::Pause:
      PauseCommand();
      break;
    case Command::StopOnUnknownOpcodes:
      Toggle(commandId, Flip<&DebugOptions::stopOnUnknownOpcode>);
      break;
    case Command::StopOnUnknownMemoryAccesses:
      Toggle(commandId, Flip<&DebugOptions::stopOnUnknownMemoryAccess>);
      break;
    case Command::LogMmio:
      Toggle(commandId, Flip<&DebugOptions::logMmio>);
      break;
    case Command::Controller1:
    case Command::Controller2:
    case Command::Controller3:
    case Command::Controller4:
      // Example: Controller3 gives index 2, assuming the four ids are consecutive.
      ConfigureController(commandId - Command::Controller1);
      break;
    case Command::AudioSettings:
      RunAudioSettings(this);
      break;
    case Command::CirroluxOpen:
      OpenMusicCommand(this);
      break;
    case Command::CirroluxPlay:
      MusicPlayer::Play();
      break;
    case Command::CirroluxPause:
      MusicPlayer::TogglePause();
      break;
    case Command::CirroluxStop:
      MusicPlayer::Stop();
      break;
    case Command::MixN64Only:
    case Command::MixCirroluxOnly:
    case Command::MixBoth:
      // The mode is the offset from MixN64Only: N64 only 0, Cirrolux only 1, both 2.
      AudioOutput::SetMixMode(commandId - Command::MixN64Only);
      break;
    case Command::VideoSettings:
      Run(new VideoSettingsDialog(this));
      break;
    case Command::RegisterFiletypes:
      Run(new FileTypesDialog(this));
      break;
    case Command::WindowScale1x:
    case Command::WindowScale2x:
    case Command::WindowScale3x:
    case Command::WindowScale4x:
      // Example: WindowScale3x gives factor 3, and integer scaling stays as it is.
      ChooseWindowScale(commandId - Command::WindowScale1x + 1, Video::Backend::IntegerScaling());
      break;
    case Command::IntegerScaling:
      // Flips integer scaling and keeps the current factor.
      ChooseWindowScale(Video::Backend::WindowScaleFactor(), !Video::Backend::IntegerScaling());
      break;
    case Command::EnterDebugger:
      EnterDebugger();
      break;
    case Command::CloseDebugger:
      CloseDebugger();
      break;
    case Command::RefreshDebuggerWindows:
      if (shell.debuggerOpen.load() && debugger_ != nullptr) debugger_->Refresh();
      break;
    case Command::CirroluxControlPanel:  // never enabled, and without an action
    default:
      break;
  }
}

}  // namespace Shell
