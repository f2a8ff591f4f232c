// The desktop program put together as it starts: the main window, its host
// with the input devices and the sound output, and the machine running our
// demo. A key held in the window reaches the game through the devices and
// the PIF, and the game's picture shows it.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <string>

#include "core/flags.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "hw/vi.h"
#include "machine/lifecycle.h"
#include "shell/desktop_host.h"
#include "shell/main_window.h"
#include "shell/qt_user_interface.h"
#include "shell/rom_loading.h"
#include "tests/support/test_support.h"
#include "video/display.h"
#include "video/qt/display_modes.h"
#include "video/qt/picture_widget.h"

namespace {

// The diamond's colour in the demo (aqua, 5-5-5-1).
constexpr uint32_t kDiamond = 0x5F3F;

// The leftmost column of the diamond in the picture the VI shows, or -1.
int DiamondLeft() {
  int left = -1;
  Machine::RunWhileParked([&left] {
    const uint32_t origin = VI::state.VI_ORIGIN_REG & 0x00FFFFFF;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (Memory::PeekHalf(origin + 2 * (320 * y + x)) != kDiamond) continue;
        if (left < 0 || x < left) left = x;
      }
    }
  });
  return left;
}

void RunFrames(int frames) {
  uint64_t retraces = 0;
  Machine::RunWhileParked([&retraces] { retraces = VI::state.retraceCount; });
  Machine::RunUntil(
      [&] {
        bool done = false;
        Machine::RunWhileParked([&] { done = VI::state.retraceCount >= retraces + frames; });
        return done;
      },
      Machine::Count() + 625000ull * (frames + 2));
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config;
  Shell::MainWindow* window = nullptr;
  Shell::QtUserInterface* ui = nullptr;
  Shell::DesktopHost* host = nullptr;

 private slots:
  void initTestCase() {
    QVERIFY(config.isValid());
    qputenv("MORVAN_CONFIG_HOME", config.path().toUtf8());
    Settings::LoadSettings();
    window = new Shell::MainWindow;
    ui = new Shell::QtUserInterface(window);
    ui->SetShowMessageBoxes(false);
    host = new Shell::DesktopHost(ui);
    SetHost(host);
    host->AttachInput(window->Picture());
    window->SetInputDevices(&host->Devices());
    window->show();
    QVERIFY(Video::Backend::InitVideo(window, window->Picture()));
    host->StartAudio();
    std::string message;
    QVERIFY2(Machine::InitMachine(&message), message.c_str());
  }

  void cleanupTestCase() {
    Machine::ShutdownMachine();
    host->Shutdown();
    Video::Backend::ShutdownVideo();
    SetHost(nullptr);
    delete host;
    delete ui;
    delete window;
  }

  void aKeyHeldInTheWindowMovesTheDiamond() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(window->Picture()->isActiveWindow());
    // Held once loaded: it runs only as far as the test lets it.
    QVERIFY(Shell::LoadRomImage(TestSupport::TestRom("demo").c_str(), Shell::AfterLoading::Hold));
    host->AcquireInput();

    RunFrames(10);
    const int before = DiamondLeft();
    QVERIFY(before > 0);
    // The right arrow is the D-pad's right in the default mapping. The
    // window system gives it as X11 key code 114 (evdev 106 + 8); the event
    // carries no Qt key, so only the scan-code table can make it the arrow.
    auto rightArrow = [this](QEvent::Type type) {
      QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, 114, 0, 0);
      QApplication::sendEvent(window->Picture(), &event);
    };
    rightArrow(QEvent::KeyPress);
    RunFrames(20);
    rightArrow(QEvent::KeyRelease);
    const int after = DiamondLeft();
    QVERIFY2(after >= before + 15, qPrintable(QString("from %1 to %2").arg(before).arg(after)));
    // Let go, it stays (once the frame drawn while the key was held has
    // gone by).
    RunFrames(2);
    const int stopped = DiamondLeft();
    RunFrames(5);
    QCOMPARE(DiamondLeft(), stopped);
    Machine::StopEmulationThread();
  }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
