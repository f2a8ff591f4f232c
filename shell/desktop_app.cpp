#include "shell/desktop_app.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>

#include "core/flags.h"
#include "core/host.h"
#include "core/settings.h"
#include "machine/lifecycle.h"
#include "platform/termination.h"
#include "platform/thread.h"
#include "shell/debugger_port.h"
#include "shell/desktop_host.h"
#include "shell/file_types.h"
#include "shell/main_window.h"
#include "shell/qt_user_interface.h"
#include "shell/rom_loading.h"
#include "shell/window_scale.h"
#include "video/qt/display_modes.h"
#include "video/qt/picture_widget.h"
#include "video/qt/scaling.h"

// The icon is compiled into this library; a static library's resources
// are registered by hand.
static void InitShellResources() { Q_INIT_RESOURCE(shell); }

namespace Shell {

namespace {

void Fatal(const char* text, const char* caption) {
  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  box.exec();
}

// The window system may end the process from under the event loop (a lost
// display does): the machine stops first, then the settings are kept. Exit
// handlers run last-installed first, so this one, installed after the
// machine's, stops it itself.
void SaveSettingsAtExit() {
  Machine::StopAtExit();
  Settings::SaveSettings();
}

}  // namespace

int RunDesktop(int argc, char** argv, const std::string& rom, MakeDebugger makeDebugger) {
  FileTypes::programPath = FileTypes::FindProgramPath();
  const std::string settingsWarning = Settings::LoadSettings();
  // The window scale lives beside the record, in a file of its own; a
  // value it cannot use is said on stderr and replaced by the default.
  std::string scaleProblem;
  const WindowScale::Setting scale = WindowScale::Load(&scaleProblem);
  if (!scaleProblem.empty()) std::fprintf(stderr, "%s\n", scaleProblem.c_str());
  Video::Backend::SetPictureScale(scale.factor, scale.integerScaling);
  QApplication app(argc, argv);
  InitShellResources();
  QApplication::setApplicationName(kProductName);
  QApplication::setDesktopFileName("project-morvane");
  QApplication::setWindowIcon(QIcon(":/project-morvane.png"));

  // SIGTERM, SIGINT and SIGHUP end the event loop, and with it the program
  // in order.
  QSocketNotifier* signalWatch = nullptr;
  if (Termination::WatchSignals()) {
    signalWatch = new QSocketNotifier(Termination::ReadEnd(), QSocketNotifier::Read, &app);
    QObject::connect(signalWatch, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
  }

  MainWindow window;
  QtUserInterface ui(&window);
  DesktopHost host(&ui);
  SetHost(&host);
  // The keyboard, the mouse and the game controllers; none of them can
  // fail to open here (a missing one reads as nothing held).
  host.AttachInput(window.Picture());
  window.SetInputDevices(&host.Devices());
  const std::unique_ptr<DebuggerPort> debugger = makeDebugger ? makeDebugger(&window) : nullptr;
  window.SetDebugger(debugger.get());
  window.show();

  if (!Video::Backend::InitVideo(&window, window.Picture())) {
    Fatal("DirectDraw Initialization Failed!  (Install DirectX5?)", "");
    SetHost(nullptr);
    return 1;
  }
  // Its failure only silences the program, after saying so.
  host.StartAudio();
  Video::Backend::LoadStartupPicture();
  window.Picture()->update();

  std::string message;
  if (!Machine::InitMachine(&message)) {
    Fatal(message.c_str(), "Fatal Error");
    host.Shutdown();
    Video::Backend::ShutdownVideo();
    SetHost(nullptr);
    return 1;
  }
  std::atexit(SaveSettingsAtExit);
  // A stored record that could not be taken as it was: said once the
  // window is there to own the message.
  if (!settingsWarning.empty()) {
    UI().ShowMessage(settingsWarning, "Notice", MessageOwner::MainWindow);
  }

  if (!rom.empty() && LoadRomImage(rom.c_str())) shell.startupPictureShown.store(false);
  // A step above the desktop's other programs, when the system lets us
  // (the emulation thread asks for more itself); a refusal is not an error.
  RaiseProcessPriority();

  // Closing the window while that image loaded ends the program here.
  const int status = shell.closing.load() ? 0 : app.exec();
  shell.closing.store(true);

  Machine::ShutdownMachine();
  // A file-type registration still running reports through the window.
  FileTypes::WaitForRegistrations();
  host.Shutdown();
  Video::Backend::ShutdownVideo();
  SetHost(nullptr);
  return status;
}

}  // namespace Shell
