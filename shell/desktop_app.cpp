#include "shell/desktop_app.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "core/lifecycle.h"
#include "core/rom_image.h"
#include "core/shell_flags.h"
#include "platform/user_interface.h"
#include "shell/file_types.h"
#include "shell/main_window.h"
#include "shell/qt_user_interface.h"
#include "shell/settings.h"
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

}  // namespace

int RunDesktop(int argc, char** argv, const std::string& rom) {
  FileTypes::programPath = FileTypes::FindProgramPath();
  Settings::LoadSettings();
  QApplication app(argc, argv);
  InitShellResources();
  QApplication::setApplicationName(kProductName);
  QApplication::setDesktopFileName("project-morvane");
  QApplication::setWindowIcon(QIcon(":/project-morvane.png"));

  MainWindow window;
  QtUserInterface ui(&window);
  SetUserInterface(&ui);
  window.show();

  if (!Video::Host::InitVideo(&window, window.Picture())) {
    Fatal("DirectDraw Initialization Failed!  (Install DirectX5?)", "");
    SetUserInterface(nullptr);
    return 1;
  }
  Video::Host::LoadStartupPicture();
  window.Picture()->update();

  std::string message;
  if (!Machine::InitMachine(&message)) {
    Fatal(message.c_str(), "Fatal Error");
    Video::Host::ShutdownVideo();
    SetUserInterface(nullptr);
    return 1;
  }

  if (!rom.empty() && Rom::LoadRomImage(rom.c_str())) shell.startupPictureShown.store(false);

  // Closing the window while that image loaded ends the program here.
  const int status = shell.closing.load() ? 0 : app.exec();
  shell.closing.store(true);

  Machine::ShutdownMachine();
  Video::Host::ShutdownVideo();
  SetUserInterface(nullptr);
  return status;
}

}  // namespace Shell
