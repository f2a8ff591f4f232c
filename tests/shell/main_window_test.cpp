// The desktop program's window, menus and dialogs, driven with Qt Test on
// the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QCheckBox>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/commands.h"
#include "machine/lifecycle.h"
#include "core/memory.h"
#include "machine/rom_image.h"
#include "machine/save_state.h"
#include "core/flags.h"
#include "core/run_control.h"
#include "cpu/cpu_state.h"
#include "core/scheduler.h"
#include "shell/main_window.h"
#include "shell/qt_user_interface.h"
#include "shell/rom_dialogs.h"
#include "shell/rom_loading.h"
#include "shell/file_types_dialog.h"
#include "shell/video_settings_dialog.h"
#include "shell/window_scale.h"
#include "core/settings.h"
#include "video/display.h"
#include "video/qt/display_modes.h"
#include "video/qt/picture_widget.h"
#include "video/qt/scaling.h"
#include "tests/support/test_support.h"

namespace {

// Holds the written images, the configuration and the MIME data directory. initTestCase recreates
// it and cleanupTestCase removes it.
std::string WorkDir() {
  // One directory per test process: ctest runs tests side by side.
  return std::filesystem::current_path() / ("tmp_main_window_" + std::to_string(getpid()));
}

// A big-endian image of `length` bytes whose boot code idles.
std::string WriteImage(const std::string& name, uint32_t length, uint8_t manufacturer = 'N') {
  // The image is zero-filled to the requested length. The 16-character title goes at 0x20 without
  // a terminator, the manufacturer at 0x3B, the two-character cart ID at 0x3C and the country at
  // 0x3E. ShowRomInfo reads these back as "SHELL TEST IMAGE", "ST" and "J [Japan]".
  std::vector<uint8_t> image(length, 0);
  const uint8_t header[] = {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0x0F, 0x80, 0x00, 0x04, 0x00};
  std::copy(std::begin(header), std::end(header), image.begin());
  const char* title = "SHELL TEST IMAGE";
  std::copy(title, title + 16, image.begin() + 0x20);
  image[0x3B] = manufacturer;
  image[0x3C] = 'S';
  image[0x3D] = 'T';
  image[0x3E] = 'J';
  const uint8_t idle[] = {0x10, 0x00, 0xFF, 0xFF, 0, 0, 0, 0};  // b . ; nop
  // The boot code is placed at 0x40.
  std::copy(std::begin(idle), std::end(idle), image.begin() + 0x40);
  const std::string path = WorkDir() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

// Filled in by CaptureDialog each time a command hands it a dialog. init clears lastDialog and the
// fields, but not the title.
QDialog* lastDialog = nullptr;
QString lastDialogTitle;
QStringList lastDialogFields;

// Reads a dialog a command opened instead of running it.
void CaptureDialog(QDialog* dialog) {
  lastDialog = dialog;
  lastDialogTitle = dialog->windowTitle();
  lastDialogFields.clear();
  // Fields are found by object names equal to their label texts and are collected in this fixed
  // order; missing ones are skipped. The About dialog has only the "version" label, so its list
  // holds just the version.
  for (const char* name : {"Filename:", "ROM Name:", "Cart ID:", "Manufacturer:", "Country:",
                           "Entry Point:", "CRC 1:", "CRC 2:"}) {
    if (auto* field = dialog->findChild<QLineEdit*>(name)) lastDialogFields << field->text();
  }
  if (auto* version = dialog->findChild<QLabel*>("version")) lastDialogFields << version->text();
}

}  // namespace

// init builds a new main window and UI for every test; the machine is initialised once for the
// whole test case.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  Shell::MainWindow* window = nullptr;
  Shell::QtUserInterface* ui = nullptr;

  // Loads through the shell's loader and checks that the romLoaded flag was raised.
  void Load(const std::string& path) {
    QVERIFY(Shell::LoadRomImage(path.c_str()));
    QVERIFY(shell.romLoaded.load());
  }

 private slots:
  // The configuration and the user's MIME database both point into the work directory before
  // settings are loaded and the machine is set up, once for every test.
  void initTestCase() {
    std::filesystem::remove_all(WorkDir());
    std::filesystem::create_directories(WorkDir());
    setenv("MORVAN_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
    // The file-type dialog looks at the user's MIME database: ours.
    setenv("XDG_DATA_HOME", (WorkDir() + "/data").c_str(), 1);
    Settings::LoadSettings();
    std::string message;
    QVERIFY2(Machine::InitMachine(&message), message.c_str());
  }

  // Resets the state the tests share: default settings, the shell flags, a stopped gate, the
  // default window scale with integer scaling, no scale file and depth 8. Tests that set depth 16
  // put it back to 8 at their end.
  void init() {
    Settings::settings = Settings::DefaultSettings();
    shell.debuggerOpen.store(false);
    shell.romLoaded.store(false);
    Machine::gate.SetRunning(false);
    shell.closing.store(false);
    Video::Backend::SetPictureScale(Video::Backend::kDefaultWindowScale, true);
    std::filesystem::remove(WindowScale::KeyFilePath());
    Video::display.depth.store(8);
    window = new Shell::MainWindow;
    ui = new Shell::QtUserInterface(window);
    ui->SetShowMessageBoxes(false);
    TestSupport::SetUi(ui);
    // Commands hand their dialogs to CaptureDialog instead of running them modally.
    // aDialogOpenedWhileAGameRunsDoesNotStopIt clears this runner to get the real modal dialogs.
    window->SetDialogRunner(CaptureDialog);
    window->show();
    // Video is bound to the new window's picture widget before any test draws.
    QVERIFY(Video::Backend::InitVideo(window, window->Picture()));
    lastDialog = nullptr;
    lastDialogFields.clear();
  }

  // Undoes init in reverse order: the emulation thread stops first, then video shuts down, and
  // only then are the UI and the window deleted. debuggerOpen and quit are cleared for the next
  // test.
  void cleanup() {
    Machine::StopEmulationThread();
    Video::Backend::ShutdownVideo();
    TestSupport::SetUi(nullptr);
    delete ui;
    delete window;
    shell.debuggerOpen.store(false);
    Machine::quit.store(false);
  }

  void cleanupTestCase() {
    Machine::ShutdownMachine();
    std::filesystem::remove_all(WorkDir());
  }

  // With no image loaded, the items that need one are disabled. 2x and Integer Scaling start
  // checked because init applied the default scale with integer scaling.
  void menuTreeStartsAsSpecified() {
    struct Item {
      int id;
      const char* text;
      bool enabled;
      bool checked;
    } items[] = {
        {Command::Open, "&Open...", true, false},
        {Command::LoadState, "&Load State...", true, false},
        {Command::SaveState, "&Save State...", false, false},
        {Command::ShowRomInfo, "Show ROM &Info...", false, false},
        {Command::Reset, "&Reset", false, false},
        {Command::Pause, "&Pause", false, false},
        {Command::Exit, "E&xit", true, false},
        {Command::VideoSettings, "&Video Settings...", true, false},
        {Command::WindowScale1x, "&1x", true, false},
        {Command::WindowScale2x, "&2x", true, true},
        {Command::WindowScale3x, "&3x", true, false},
        {Command::WindowScale4x, "&4x", true, false},
        {Command::IntegerScaling, "&Integer Scaling", true, true},
        {Command::AudioSettings, "&Audio Settings...", true, false},
        {Command::Controller1, "Controller &1...", true, false},
        {Command::Controller4, "Controller &4...", true, false},
        {Command::RegisterFiletypes, "&Register Filetypes...", true, false},
        {Command::CirroluxControlPanel, "Control Panel...", false, false},
        {Command::CirroluxOpen, "&Open...", true, false},
        {Command::CirroluxPlay, "&Play", false, false},
        {Command::CirroluxPause, "Pa&use", false, false},
        {Command::CirroluxStop, "&Stop", false, false},
        {Command::MixN64Only, "&N64 audio only", true, false},
        {Command::MixCirroluxOnly, "&Cirrolux audio only", true, false},
        {Command::MixBoth, "&Both N64 audio and Cirrolux", true, true},
        {Command::EnterDebugger, "Enter &Debugger...", true, false},
        {Command::CloseDebugger, "&Close Debugger", false, false},
        {Command::RefreshDebuggerWindows, "Refresh Debugger Windows", true, false},
        {Command::StopOnUnknownOpcodes, "Stop on Unknown &Opcodes", true, true},
        {Command::StopOnUnknownMemoryAccesses, "Stop on Unknown &Memory Accesses", true, true},
        {Command::LogMmio, "&Log MMIO Register Accesses", true, false},
        {Command::About, "&About...", true, false},
    };
    for (const Item& item : items) {
      QAction* action = window->Item(item.id);
      QVERIFY2(action != nullptr, QByteArray::number(item.id));
      QCOMPARE(action->text(), QString(item.text));
      QCOMPARE(action->isEnabled(), item.enabled);
      QCOMPARE(action->isChecked(), item.checked);
    }
    QStringList menus;
    for (QAction* menu : window->menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{"&File", "&Options", "Cirro&lux", "&Debug", "&Help"}));
    // The scale is a submenu of Options, under the video settings.
    QStringList options;
    // Item 1 of the menu bar is Options. Empty texts are separators, and "Window &Scale" is the
    // submenu.
    for (QAction* item : window->menuBar()->actions()[1]->menu()->actions())
      options << item->text();
    QCOMPARE(options, (QStringList{"&Video Settings...", "Window &Scale", "&Audio Settings...", "",
                                   "Controller &1...", "Controller &2...", "Controller &3...",
                                   "Controller &4...", "", "&Register Filetypes..."}));
    QStringList scales;
    for (QAction* item :
         qobject_cast<QMenu*>(window->Item(Command::WindowScale1x)->parent())->actions()) {
      scales << item->text();
    }
    QCOMPARE(scales, (QStringList{"&1x", "&2x", "&3x", "&4x", "", "&Integer Scaling"}));
    // The mnemonic comes from the ampersand in "E&xit".
    QCOMPARE(QKeySequence::mnemonic(window->Item(Command::Exit)->text()), QKeySequence("Alt+X"));
    QCOMPARE(window->windowTitle(), QString("Project Morvane 0.4a.18"));
    // 640 x 480 is the 2x default applied to a 320 x 240 picture.
    QCOMPARE(window->Picture()->size(), QSize(640, 480));
  }

  void menuStatesThroughALoad() {
    // 5 * 16384 + 100 bytes: large enough that the loader handles window events while loading.
    const std::string path = WriteImage("states.z64", 5 * 16384 + 100);
    // Looked at while the loader lets the window handle its events.
    bool openDuringLoad = true, exitDuringLoad = true, resetDuringLoad = true;
    QString progressTitle, progressText, percent;
    // Runs during the loader's first round of event processing and records the menu state and the
    // progress window at that moment.
    QTimer::singleShot(0, [&] {
      openDuringLoad = window->Item(Command::Open)->isEnabled();
      exitDuringLoad = window->Item(Command::Exit)->isEnabled();
      resetDuringLoad = window->Item(Command::Reset)->isEnabled();
      if (QDialog* progress = ui->ProgressWindow()) {
        progressTitle = progress->windowTitle();
        progressText = progress->findChild<QLabel*>("text")->text();
        percent = progress->findChild<QLabel*>("percent")->text();
      }
    });
    Load(path);
    QVERIFY(!openDuringLoad);
    QVERIFY(!exitDuringLoad);
    QVERIFY(!resetDuringLoad);
    QCOMPARE(progressTitle, QString("Loading ROM..."));
    // On that first round nothing has been read yet, so the text shows 0 Mbit and the percentage
    // shows 0%.
    QCOMPARE(progressText, QString("Loading %1...  [0 Mbit]").arg(QString::fromStdString(path)));
    QCOMPARE(percent, QString("0%"));
    // Both the progress window and the wait window are closed once the load ends.
    QVERIFY(ui->ProgressWindow() == nullptr);
    QVERIFY(ui->WaitWindow() == nullptr);

    for (int id : {Command::SaveState, Command::ShowRomInfo, Command::Reset, Command::Pause,
                   Command::Open, Command::LoadState, Command::Exit, Command::EnterDebugger,
                   Command::About}) {
      QVERIFY2(window->Item(id)->isEnabled(), QByteArray::number(id));
    }
    QVERIFY(!window->Item(Command::Pause)->isChecked());
    QVERIFY(Machine::gate.Running());
    // The title now names the loaded file.
    QCOMPARE(window->windowTitle(), QString("[ states.z64 ] - Project Morvane 0.4a.18"));

    // A file that is no image: the message, and the menu usable again.
    const std::string bad = WorkDir() + "/bad.z64";
    // Text that is no image: the load fails with a message, and the menu returns to its state with
    // no image.
    std::ofstream(bad) << "not an image at all";
    QVERIFY(!Shell::LoadRomImage(bad.c_str()));
    QVERIFY(window->Item(Command::Open)->isEnabled());
    QVERIFY(!window->Item(Command::Reset)->isEnabled());
    QCOMPARE(QString::fromStdString(ui->Messages().back().text), QString("Not a valid ROM image!"));
  }

  void pauseTwiceAndResetWithAndWithoutTheDebugger() {
    Load(WriteImage("pause.z64", 16384));
    // Pause toggles the gate and the check mark each time it is given.
    window->OnCommand(Command::Pause);
    QVERIFY(!Machine::gate.Running());
    QVERIFY(window->Item(Command::Pause)->isChecked());
    window->OnCommand(Command::Pause);
    QVERIFY(Machine::gate.Running());
    QVERIFY(!window->Item(Command::Pause)->isChecked());

    // Reset from a pause runs the machine again, without the check mark.
    window->OnCommand(Command::Pause);
    // Raised by hand so the check below shows that Reset clears it.
    shell.startupPictureShown.store(true);
    window->OnCommand(Command::Reset);
    QVERIFY(Machine::gate.Running());
    QVERIFY(!window->Item(Command::Pause)->isChecked());
    QVERIFY(!shell.startupPictureShown.load());

    // With the debugger open Reset leaves the machine parked at the boot
    // address, and Pause is ignored.
    shell.debuggerOpen.store(true);
    window->OnCommand(Command::Reset);
    QVERIFY(!Machine::gate.Running());
    QCOMPARE(cpu.PC, 0xA4000040u);
    window->OnCommand(Command::Pause);
    QVERIFY(!Machine::gate.Running());
    QVERIFY(!window->Item(Command::Pause)->isChecked());
  }

  void commandsReachTheirActions() {
    struct Toggle {
      int id;
      std::atomic<bool>* flag;
    } toggles[] = {{Command::StopOnUnknownOpcodes, &debug.stopOnUnknownOpcode},
                   {Command::StopOnUnknownMemoryAccesses, &debug.stopOnUnknownMemoryAccess},
                   {Command::LogMmio, &debug.logMmio}};
    for (const Toggle& t : toggles) {
      // A triggered action and OnCommand each flip both the debug flag and the check mark, so two
      // flips restore the flag.
      const bool before = t.flag->load();
      window->Item(t.id)->trigger();  // as a click does
      QCOMPARE(t.flag->load(), !before);
      QCOMPARE(window->Item(t.id)->isChecked(), !before);
      window->OnCommand(t.id);
      QCOMPARE(t.flag->load(), before);
      QCOMPARE(window->Item(t.id)->isChecked(), before);
    }

    window->OnCommand(Command::Controller3);
    // Controller 3 is stored as index 2: controllers are counted from zero.
    QCOMPARE(shell.controllerBeingConfigured.load(), 2);

    window->OnCommand(Command::About);
    QCOMPARE(lastDialogTitle, QString("About Project Morvane..."));
    QCOMPARE(lastDialogFields, QStringList{"0.4a.18"});

    // Show ROM Info needs an image.
    lastDialogTitle.clear();
    // With no image, the command opens no dialog, so the cleared title stays empty.
    window->OnCommand(Command::ShowRomInfo);
    QVERIFY(lastDialogTitle.isEmpty());

    // A command posted from another thread arrives on the window thread;
    // a message from there is queued, not shown on the calling thread.
    const bool logging = debug.logMmio.load();
    std::thread poster([] {
      UI().PostCommand(Command::LogMmio);
      UI().ShowMessage("From elsewhere", "Notice", MessageOwner::None);
    });
    poster.join();
    QCOMPARE(debug.logMmio.load(), logging);
    QTRY_COMPARE(debug.logMmio.load(), !logging);
    QTRY_COMPARE(ui->Messages().size(), size_t{1});
    QCOMPARE(QString::fromStdString(ui->Messages()[0].caption), QString("Notice"));
    // Puts logMmio back where it was before this part of the test.
    window->OnCommand(Command::LogMmio);

    // Exit ends the event loop.
    QTimer::singleShot(0, [this] { window->OnCommand(Command::Exit); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
  }

  void openUsesTheDialogAndRemembersTheDirectory() {
    const std::string path = WriteImage("OPENED.N64", 16384);
    bool filterOk = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Exactly two filters: the ROM extensions first, then All Files.
      filterOk = dialog->nameFilters().size() == 2 &&
                 dialog->nameFilters()[0].startsWith("ROM Image *.n64,*.u64,*.v64,*.z64,*.bin") &&
                 dialog->nameFilters()[1].startsWith("All Files *.*");
      dialog->selectFile(QString::fromStdString(path));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    // Raised by hand so the check below shows that a successful open clears it.
    shell.startupPictureShown.store(true);
    window->OnCommand(Command::Open);
    QVERIFY(filterOk);
    QVERIFY(shell.romLoaded.load());
    QVERIFY(!shell.startupPictureShown.load());
    // The directory is kept with a trailing slash and also saved: the record is read back from the
    // start of the settings file.
    QCOMPARE(QString(Settings::settings.lastRomDirectory), QString::fromStdString(WorkDir() + "/"));
    Settings::SettingsRecord stored;
    std::ifstream(Settings::SettingsPath(), std::ios::binary)
        .read(reinterpret_cast<char*>(&stored), sizeof stored);
    QCOMPARE(QString(stored.lastRomDirectory), QString::fromStdString(WorkDir() + "/"));

    window->OnCommand(Command::ShowRomInfo);
    QCOMPARE(lastDialogTitle, QString("ROM Info"));
    // The fields in CaptureDialog's order: path, title, cart ID, manufacturer, country, entry
    // point and both CRCs.
    QCOMPARE(lastDialogFields, (QStringList{QString::fromStdString(path), "SHELL TEST IMAGE",
                                            "ST", "N [Nintendo]", "J [Japan]", "80000400h",
                                            "00000000h", "00000000h"}));
  }

  // F5 and F7 save and load the image's quick slot where the machine stands;
  // the menu's commands choose a file with the machine held still; a file
  // that is not a state is refused with a message and changes nothing.
  void statesThroughTheQuickKeysAndTheMenu() {
    // Save states are written under the work directory's data folder, so the slot files never
    // reach the user's own.
    setenv("XDG_DATA_HOME", (WorkDir() + "/data").c_str(), 1);
    window->OnCommand(Command::LoadState);  // no image: refused before any dialog
    QCOMPARE(ui->Messages().size(), size_t{1});
    QVERIFY(ui->Messages()[0].text.find("Open the ROM") != std::string::npos);

    Load(TestSupport::TestRom("demo"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Paused so that the count saved by F5 is the count the machine stands at.
    window->OnCommand(Command::Pause);
    const uint64_t saved = Machine::Count();
    QTest::keyClick(window, Qt::Key_F5);
    QVERIFY(std::filesystem::exists(SaveState::SlotPath(0)));
    QVERIFY(SaveState::SlotPath(0).ends_with("/project-morvane/states/demo.slot0.mst"));
    // After resuming, the machine runs more than a million counts past the save before pausing
    // again. F7 brings the count back to exactly the saved value and keeps the machine paused.
    window->OnCommand(Command::Pause);
    QTRY_VERIFY(Machine::Count() > saved + 1000000);
    window->OnCommand(Command::Pause);
    QTest::keyClick(window, Qt::Key_F7);
    QCOMPARE(Machine::Count(), saved);
    QVERIFY2(!Machine::gate.Running(), "a paused machine stays paused");

    // Save State... suggests the image's name; a name without an extension
    // gets ours.
    QString suggested;
    // Reads the file name the Save dialog suggests, then picks "mine" with no extension, which
    // gets .mst added.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      suggested = dialog->selectedFiles().value(0);
      dialog->selectFile(QString::fromStdString(WorkDir() + "/mine"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    window->OnCommand(Command::SaveState);
    QVERIFY(suggested.endsWith("/demo.mst"));
    QVERIFY(std::filesystem::exists(WorkDir() + "/mine.mst"));

    // A ROM image given the state extension: it is refused with a message titled "Load State", and
    // the count does not move.
    const std::string bad = WriteImage("not_a_state.mst", 16384);
    const size_t messages = ui->Messages().size();
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->selectFile(QString::fromStdString(bad));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    window->OnCommand(Command::LoadState);
    QCOMPARE(ui->Messages().size(), messages + 1);
    QCOMPARE(QString::fromStdString(ui->Messages().back().caption), QString("Load State"));
    QVERIFY(ui->Messages().back().text.find("not a Project Morvane save state") != std::string::npos);
    QCOMPARE(Machine::Count(), saved);
    // Clears the data directory set at the start of this test.
    unsetenv("XDG_DATA_HOME");
  }

  void romInfoWithManufacturerZero() {
    // A zeroed image with only the path, manufacturer and country set. CreateRomInfoDialog is
    // called directly instead of through the dialog runner, so the test deletes the dialog itself.
    Rom::LoadedImage image{};
    std::snprintf(image.path, sizeof image.path, "/roms/zero.z64");
    image.manufacturer = 0;
    image.country = 'P';
    QDialog* dialog = Shell::CreateRomInfoDialog(window, image);
    CaptureDialog(dialog);
    // Index 3 is the manufacturer: code 0 shows as blanks before "[Unknown]". Index 4 is the
    // country: 'P' shows as Europe.
    QCOMPARE(lastDialogFields[3], QString("  [Unknown]"));
    QCOMPARE(lastDialogFields[4], QString("P [Europe]"));
    delete dialog;
  }

  void closingTheWindowAbandonsTheLoad() {
    // Eight 16 KB pieces, so the close arrives while the loader is still handling events mid-load.
    const std::string path = WriteImage("closing.z64", 8 * 16384);
    QTimer::singleShot(0, [this] { window->close(); });
    QVERIFY(!Shell::LoadRomImage(path.c_str()));
    // Closing raises shell.closing, the load returns false, and the progress window is gone.
    QVERIFY(shell.closing.load());
    QVERIFY(!shell.romLoaded.load());
    QVERIFY(ui->ProgressWindow() == nullptr);
    // The menu is left as with no image: it can open the next one.
    for (const int id : {Command::Open, Command::LoadState, Command::Exit, Command::About,
                         Command::EnterDebugger}) {
      QVERIFY2(window->Item(id)->isEnabled(), QByteArray::number(id));
    }
    QVERIFY(!window->Item(Command::Reset)->isEnabled());
  }

  // A window plan made on the window thread is applied at once; an older
  // one from the emulation thread, still queued, must not undo it when it
  // arrives.
  void olderWindowPlansNeverWin() {
    using namespace Video;
    // A 16-bit 320 x 240 mode. Full screen is asked for from another thread, which queues the
    // plan; the window is then asked for on this thread, which applies it at once.
    Video::display.depth.store(16);
    Video::display.modeWidth.store(320);
    Video::display.modeHeight.store(240);
    Settings::SetFlag(Settings::settings.windowed, false);
    std::thread emulation([] { Backend::ApplyDisplayMode(); });  // full screen, queued
    emulation.join();
    Settings::SetFlag(Settings::settings.windowed, true);
    Backend::ApplyDisplayMode();  // the window, at once
    // Gives the queued plan its chance to arrive after the newer one.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!window->isFullScreen());
    QVERIFY(window->menuBar()->isVisible());
    QVERIFY(Backend::IsGdiActive());
    // Puts back the depth init sets.
    Video::display.depth.store(8);
  }

  void startupPictureAndDisplayModes() {
    using namespace Video;
    // The window as the display modes shape it, one screen pixel per
    // picture pixel.
    Backend::SetPictureScale(1, true);
    Backend::LoadStartupPicture();
    window->Picture()->grab();  // a paint draws the picture into the surface
    QImage shown = window->Picture()->Latest();
    QCOMPARE(shown.format(), QImage::Format_Indexed8);
    QCOMPARE(shown.size(), QSize(640, 480));
    QCOMPARE(shown.pixelIndex(10, 10), 0);          // left of the picture: cleared
    QVERIFY(shown.pixelIndex(320, 20) != 0);        // the picture's sky
    // The colour Qt reports for the pixel is the palette entry its index points to.
    QCOMPARE(shown.color(shown.pixelIndex(320, 20)), shown.colorTable()[shown.pixelIndex(320, 20)]);
    shell.startupPictureShown.store(false);

    // A 320 x 240 16-bit game picture in a window: a 320 x 240 bitmap in
    // a 320 x 240 client area, converted 5-5-5.
    display.modeWidth.store(320);
    display.modeHeight.store(240);
    display.depth.store(16);
    display.origin.store(0x00100000);
    Memory::RecommitPieces();
    // 0xF801 has its top five bits set and nothing else in the colour bits, so the 5-5-5
    // conversion shows pure red at (0, 0).
    Memory::PokeHalf(0x00100000, 0xF801);
    // The mode change reaches the window asynchronously, so the size is polled with QTRY_COMPARE.
    Backend::ApplyDisplayMode();
    QTRY_COMPARE(window->Picture()->size(), QSize(320, 240));
    QVERIFY(window->menuBar()->isVisible());
    QVERIFY(Backend::IsGdiActive());
    Output().PresentFrame();
    shown = window->Picture()->Latest();
    QCOMPARE(shown.format(), QImage::Format_RGB555);
    QCOMPARE(shown.size(), QSize(320, 240));
    QCOMPARE(shown.pixel(0, 0), qRgb(255, 0, 0));

    // "Render 320x240 as 640x480" keeps the bitmap and doubles the window.
    Settings::SetFlag(Settings::settings.render320As640, true);
    // The window doubles to 640 x 480, but the frame stays a 320 x 240 bitmap.
    Backend::ApplyDisplayMode();
    QTRY_COMPARE(window->Picture()->size(), QSize(640, 480));
    Output().PresentFrame();
    QCOMPARE(window->Picture()->Latest().size(), QSize(320, 240));

    // Full screen: no menu, a 640 x 480 5-6-5 surface, the frame doubled.
    Settings::SetFlag(Settings::settings.windowed, false);
    Backend::ApplyDisplayMode();
    QTRY_VERIFY(window->isFullScreen());
    QVERIFY(!window->menuBar()->isVisible());
    QVERIFY(!Backend::IsGdiActive());
    QCOMPARE(Backend::ProbePixelFormat(), uint16_t{0x565});
    QCOMPARE(display.pixelFormat.load(), uint16_t{0x565});
    Output().PresentFrame();
    shown = window->Picture()->Latest();
    QCOMPARE(shown.format(), QImage::Format_RGB16);
    QCOMPARE(shown.size(), QSize(640, 480));
    QCOMPARE(shown.pixel(1, 1), qRgb(255, 0, 0));
    Backend::SwitchToFullScreen();  // already there: nothing changes
    QVERIFY(!Backend::IsGdiActive());

    // The debugger always gets the window.
    shell.debuggerOpen.store(true);
    Backend::ApplyDisplayMode();
    QTRY_VERIFY(!window->isFullScreen());
    QVERIFY(Backend::IsGdiActive());
    shell.debuggerOpen.store(false);

    // Alt+Enter's toggle flips back to the window and back again.
    Settings::SetFlag(Settings::settings.windowed, true);
    Backend::ApplyDisplayMode();
    QTRY_VERIFY(window->menuBar()->isVisible());
    // ToggleFullScreen flips the windowed setting, then applies it.
    ToggleFullScreen();
    QVERIFY(!Settings::Flag(Settings::settings.windowed));
    QTRY_VERIFY(window->isFullScreen());
    ToggleFullScreen();
    QTRY_VERIFY(!window->isFullScreen());
    QVERIFY(window->menuBar()->isVisible());
    QTRY_COMPARE(window->Picture()->size(), QSize(640, 480));
  }

  void videoAndFileTypeCommandsOpenTheirDialogs() {
    // With CaptureDialog as the runner, each command leaves its dialog's title behind without
    // showing it.
    window->OnCommand(Command::VideoSettings);
    QCOMPARE(lastDialogTitle, QString("Video Settings"));
    window->OnCommand(Command::RegisterFiletypes);
    QCOMPARE(lastDialogTitle, QString("Register Filetypes"));
  }

  // The settings dialogs are modal for the window only: the game goes on
  // behind them, and OK applies what changed without stopping it.
  void aDialogOpenedWhileAGameRunsDoesNotStopIt() {
    // A running game and the real modal dialogs. The timer looks inside each dialog: it checks
    // that the gate is running and that the count advances by more than 100000, then ticks the
    // show-FPS check box (1136) when present. It clicks button "1" in Video Settings and button
    // "2" in the other dialog.
    Load(WriteImage("running.z64", 16384));
    QVERIFY(Machine::gate.Running());
    window->SetDialogRunner(nullptr);  // the real, modal thing
    struct Look {
      QString title;
      bool running = false;
      bool advanced = false;
    };
    for (const int command : {Command::VideoSettings, Command::RegisterFiletypes}) {
      Look look;
      QTimer::singleShot(0, [&look] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) return;
        look.title = dialog->windowTitle();
        look.running = Machine::gate.Running();
        const uint64_t before = Machine::Count();
        look.advanced = QTest::qWaitFor([before] { return Machine::Count() > before + 100000; });
        if (auto* fps = dialog->findChild<QCheckBox*>("1136")) fps->setChecked(true);
        dialog->findChild<QPushButton*>(look.title == "Video Settings" ? "1" : "2")->click();
      });
      window->OnCommand(command);
      QVERIFY(!look.title.isEmpty());
      QVERIFY2(look.running, qPrintable(look.title));
      QVERIFY2(look.advanced, qPrintable(look.title));
      QVERIFY(Machine::gate.Running());
    }
    // The video dialog's OK took effect and was stored.
    QVERIFY(Settings::Flag(Settings::settings.showFps));
    Settings::SettingsRecord stored;
    std::ifstream(Settings::SettingsPath(), std::ios::binary)
        .read(reinterpret_cast<char*>(&stored), sizeof stored);
    QCOMPARE(stored.showFps, uint8_t{1});
  }

  // Options > Window Scale sizes a game's window at once, is kept in its
  // own file for the next start, and leaves the settings record as it was.
  void windowScaleSurvivesARestartBesideTheRecord() {
    // The record's bytes are taken before any scale change, to show at the end that the scale
    // lives in a separate file.
    Settings::SaveSettings();
    const std::vector<uint8_t> record = TestSupport::ReadFile(Settings::SettingsPath());
    Video::display.modeWidth.store(320);
    Video::display.modeHeight.store(240);
    Video::display.depth.store(16);
    Video::Backend::ApplyDisplayMode();
    // A 320 x 240 mode at the default 2x gives 640 x 480.
    QTRY_COMPARE(window->Picture()->size(), QSize(640, 480));  // 2x by default

    struct Step {
      int command;
      QSize client;  // on the test screen (800 x 800)
      int checked;   // the scale item checked
    } steps[] = {
        {Command::WindowScale1x, {320, 240}, Command::WindowScale1x},
        // 3x would not fit on the screen: the largest that does.
        {Command::WindowScale3x, {640, 480}, Command::WindowScale3x},
        {Command::WindowScale2x, {640, 480}, Command::WindowScale2x},
    };
    for (const Step& step : steps) {
      window->OnCommand(step.command);
      QTRY_COMPARE(window->Picture()->size(), step.client);
      for (int id = Command::WindowScale1x; id <= Command::WindowScale4x; ++id) {
        QCOMPARE(window->Item(id)->isChecked(), id == step.checked);
      }
    }
    // Leaves 3x chosen and integer scaling switched off, for WindowScale::Load to read back.
    window->OnCommand(Command::WindowScale3x);
    window->OnCommand(Command::IntegerScaling);
    QVERIFY(!window->Item(Command::IntegerScaling)->isChecked());

    // What the next start finds.
    const WindowScale::Setting stored = WindowScale::Load();
    QCOMPARE(stored.factor, 3);
    QCOMPARE(stored.integerScaling, false);
    QCOMPARE(TestSupport::ReadFile(Settings::SettingsPath()), record);
    // A new window's menu checks follow the scale applied before it is built, as at the next
    // start.
    Video::Backend::SetPictureScale(stored.factor, stored.integerScaling);
    Shell::MainWindow next;
    QVERIFY(next.Item(Command::WindowScale3x)->isChecked());
    QVERIFY(!next.Item(Command::WindowScale2x)->isChecked());
    QVERIFY(!next.Item(Command::IntegerScaling)->isChecked());
    Video::display.depth.store(8);
  }

  // Whole multiples without smoothing by default; smoothed and stretched
  // to the window without integer scaling.
  void integerScalingDrawsWholePixels() {
    // Red then blue in the first two pixels of a 320 x 240 frame, in a 640 x 480 window.
    Video::display.modeWidth.store(320);
    Video::display.modeHeight.store(240);
    Video::display.depth.store(16);
    Video::display.origin.store(0x00100000);
    Memory::RecommitPieces();
    Memory::PokeHalf(0x00100000, 0xF801);  // red, then blue
    Memory::PokeHalf(0x00100002, 0x003F);
    Video::Backend::ApplyDisplayMode();
    QTRY_COMPARE(window->Picture()->size(), QSize(640, 480));
    Video::Output().PresentFrame();

    // Integer scaling at 2x draws each source pixel as a 2 x 2 block: red fills (0..1, 0..1) and
    // blue fills (2..3, 0..1).
    QImage shown = window->Picture()->grab().toImage();
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
      QCOMPARE(shown.pixel(p), red);
    }
    for (const QPoint p : {QPoint(2, 0), QPoint(3, 0), QPoint(2, 1), QPoint(3, 1)}) {
      QCOMPARE(shown.pixel(p), blue);
    }

    // Without integer scaling the picture is smoothed, so pixel (1, 0) blends red and blue.
    window->OnCommand(Command::IntegerScaling);
    shown = window->Picture()->grab().toImage();
    const QColor between = shown.pixelColor(1, 0);
    QVERIFY2(between.red() > 0 && between.blue() > 0, qPrintable(between.name()));
    Video::display.depth.store(8);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
