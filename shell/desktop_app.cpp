#include "shell/desktop_app.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdlib>

#include "core/flags.h"
#include "core/host.h"
#include "core/settings.h"
#include "machine/lifecycle.h"
#include "platform/termination.h"
#include "shell/desktop_host.h"
#include "shell/file_types.h"
#include "shell/main_window.h"
#include "shell/qt_user_interface.h"
#include "shell/rom_loading.h"
#include "video/qt/display_modes.h"
#include "video/qt/picture_widget.h"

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
// display does): the machine stops first (its own exit handler), and the
// settings are kept.
void SaveSettingsAtExit() { Settings::SaveSettings(); }

}  // namespace

int RunDesktop(int argc, char** argv, const std::string& rom) {
  FileTypes::programPath = FileTypes::FindProgramPath();
  const std::string settingsWarning = Settings::LoadSettings();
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

  // Closing the window while that image loaded ends the program here.
  const int status = shell.closing.load() ? 0 : app.exec();
  shell.closing.store(true);

  Machine::ShutdownMachine();
  host.Shutdown();
  Video::Backend::ShutdownVideo();
  SetHost(nullptr);
  return status;
}

}  // namespace Shell
