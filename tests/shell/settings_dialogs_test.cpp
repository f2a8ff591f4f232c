// The Video Settings and Register Filetypes dialogs, the window scale and
// full screen on the chosen screen, driven with Qt Test on an offscreen
// desktop of two screens: "Main" (1920 x 1080, the primary) and "Side"
// (1280 x 1024 to its right, a HiDPI screen with a device pixel ratio of
// 1.25).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/flags.h"
#include "core/memory.h"
#include "core/settings.h"
#include "shell/file_types.h"
#include "shell/file_types_dialog.h"
#include "shell/main_window.h"
#include "shell/video_settings_dialog.h"
#include "tests/support/test_support.h"
#include "video/display.h"
#include "video/frame_limiter.h"
#include "video/qt/display_modes.h"
#include "video/qt/picture_widget.h"
#include "video/qt/scaling.h"

namespace {

// Per-process scratch directory under the current directory; the pid keeps parallel runs apart. It
// holds the screen config, the config home and the file-type directories, and cleanupTestCase
// removes it.
std::string WorkDir() {
  return std::filesystem::current_path() / ("tmp_settings_dialogs_" + std::to_string(getpid()));
}

// Dialog controls are found by object name, which is the decimal identifier. findChild searches
// all descendants and yields null if no child of type T has that name.
template <typename T>
T* WidgetById(QWidget& dialog, int id) {
  return dialog.findChild<T*>(QString::number(id));
}

// click() emits clicked and toggles checkable buttons and radio buttons, so the dialog's slots run
// as they would for a user's click.
void Click(QWidget& dialog, int id) { WidgetById<QAbstractButton>(dialog, id)->click(); }

// A byte snapshot of the whole settings record, compared against the saved file and against
// earlier snapshots to show that nothing changed.
std::vector<uint8_t> RecordBytes() {
  const auto* p = reinterpret_cast<const uint8_t*>(&Settings::settings);
  return std::vector<uint8_t>(p, p + sizeof Settings::settings);
}

// What OK asked the display for, in order.
std::vector<std::string> asked;
// What the recorded mode check answers for 16 bits (supports16) and for any other depth
// (supports32). init sets both back to true.
bool supports16 = true;
bool supports32 = true;

// The four callbacks are, in order, the mode check, the limiter start, the limiter stop and the
// display-mode apply. Each appends a line to asked, so a test can compare what OK requested and in
// what order. For example, a check of 320x240 at 16 bits with supports16 false records "mode
// 320x240@16" and returns false.
Shell::VideoActions Recording() {
  return Shell::VideoActions{
      [](int width, int height, int bits) {
        asked.push_back("mode " + std::to_string(width) + "x" + std::to_string(height) + "@" +
                        std::to_string(bits));
        return bits == 16 ? supports16 : supports32;
      },
      [] {
        asked.push_back("start limiter");
        // Reports that the limiter started.
        return true;
      },
      [] { asked.push_back("stop limiter"); },
      [] { asked.push_back("apply display mode"); },
  };
}

// The exact texts the refusal message must match, one for a missing 16-bit mode and one for a
// missing 32-bit mode.
const char* kNo16 =
    "Your display driver does not support DirectDraw in 320x240 @ 16bpp mode.\n\n"
    "In order to use fullscreen, you will need to check the 'Render 320x240 as 640x480' box.";
const char* kNo32 =
    "Your display driver does not support DirectDraw in 320x240 @ 32bpp mode.\n\n"
    "In order to use fullscreen, you will need to check the 'Render 320x240 as 640x480' box.";

}  // namespace

// Qt Test calls initMain before the application exists, then initTestCase, then init before each
// private slot, then cleanupTestCase at the end.
class SettingsDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Collects the messages the code under test shows, so tests can read them through Messages() and
  // empty them with Clear(). initTestCase installs it.
  HeadlessUserInterface ui{false};

 public:
  // Before the application exists: our two screens.
  static void initMain() {
    // Starts from an empty directory each run; remove_all on a directory that is missing just
    // removes nothing.
    std::filesystem::remove_all(WorkDir());
    std::filesystem::create_directories(WorkDir());
    const std::string config = WorkDir() + "/screens.json";
    std::ofstream(config) << R"({"screens": [
        {"name": "Main", "x": 0, "y": 0, "width": 1920, "height": 1080,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Side", "x": 1920, "y": 0, "width": 1280, "height": 1024,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.25}]})";
    // The offscreen platform reads its screens from this file. It has to be set here, because the
    // platform is chosen when QApplication is built, and that happens after initMain.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }

 private slots:
  void initTestCase() {
    // Fails early if the offscreen plugin did not take the two-screen config.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // Set before any test saves, so that the config directory this variable names lies inside the
    // scratch directory.
    setenv("MORVAN_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
    TestSupport::SetUi(&ui);
  }

  void init() {
    // Every test starts from default settings with no saved file, so the existence checks after OK
    // or Cancel mean something.
    Settings::settings = Settings::DefaultSettings();
    std::filesystem::remove(Settings::SettingsPath());
    // Depth 8 is the state before a game draws, which the OK test expects to leave the start-up
    // picture alone.
    Video::display.depth.store(8);
    asked.clear();
    supports16 = supports32 = true;
    ui.Clear();
  }

  void cleanupTestCase() {
    // Stops a limiter left running by a test, so it does not outlive the application.
    if (Video::FrameLimiterRunning()) Video::StopFrameLimiter();
    TestSupport::SetUi(nullptr);
    std::filesystem::remove_all(WorkDir());
  }

  // --- Video Settings ------------------------------------------------------

  void videoControlsCarryTheirIdentifiersAndTexts() {
    // Built without Recording, so only the layout is checked here.
    Shell::VideoSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Video Settings"));
    const std::pair<int, const char*> texts[] = {
        {1099, "Windowed"},
        {1101, "Full screen (DirectDraw)"},
        {1132, "Resizeable"},
        {1134, "Render 320x240 as 640x480"},
        {1135, "Lock video refresh to 30 FPS"},
        {1136, "Show FPS counter"},
        {1, "OK"},
        {2, "Cancel"},
    };
    // QVERIFY2 names the id of a missing control before text() would be read through a null
    // pointer.
    for (const auto& [id, text] : texts) {
      auto* control = WidgetById<QAbstractButton>(dialog, id);
      QVERIFY2(control != nullptr, std::to_string(id).c_str());
      QCOMPARE(control->text(), QString(text));
    }
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QString("2D Output"));
    QComboBox* drivers = WidgetById<QComboBox>(dialog, 1102);
    QStringList entries;
    for (int i = 0; i < drivers->count(); ++i) entries << drivers->itemText(i);
    // The driver list shows one entry per screen in Qt's order, with its size and a marker on the
    // primary one.
    QCOMPARE(entries, (QStringList{"Main (1920x1080, primary)", "Side (1280x1024)"}));
    bool labelled = false;
    // The "Driver:" label has to be the combo's buddy, not just placed near it.
    for (auto* label : dialog.findChildren<QLabel*>())
      labelled |= label->text() == "Driver:" && label->buddy() == drivers;
    QVERIFY(labelled);
  }

  // The dialog is opened once from each stored mode. Three clicks then alternate the radio
  // buttons: Resizeable is enabled only while Windowed is checked, and the screen list only while
  // full screen is checked.
  void resizeableGoesWithTheWindowAndTheListWithFullScreen() {
    struct Case {
      bool windowed;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
      Settings::settings.windowed = c.windowed;
      Shell::VideoSettingsDialog dialog;
      QCOMPARE(WidgetById<QRadioButton>(dialog, 1099)->isChecked(), c.windowed);
      QCOMPARE(WidgetById<QRadioButton>(dialog, 1101)->isChecked(), !c.windowed);
      for (int round = 0; round < 3; ++round) {
        const bool windowed = WidgetById<QRadioButton>(dialog, 1099)->isChecked();
        QCOMPARE(WidgetById<QCheckBox>(dialog, 1132)->isEnabled(), windowed);
        QCOMPARE(WidgetById<QComboBox>(dialog, 1102)->isEnabled(), !windowed);
        Click(dialog, windowed ? 1101 : 1099);
      }
    }
  }

  // Each case stores the flags and a driver index, then expects the controls to show them.
  void opensWithTheStoredSettings() {
    struct Case {
      uint8_t windowed, resizable, render, lock, fps;
      uint32_t driver;
      // With driver 7 and only two screens the combo selects nothing, and currentIndex is -1.
      int shownDriver;  // -1: none (a screen that is gone)
    } cases[] = {
        {1, 0, 0, 0, 0, 0, 0},
        {0, 1, 1, 1, 1, 1, 1},
        {1, 1, 0, 1, 0, 7, -1},
    };
    for (const Case& c : cases) {
      Settings::SettingsRecord& s = Settings::settings;
      s.windowed = c.windowed;
      s.resizable = c.resizable;
      s.render320As640 = c.render;
      s.lockFrameRate = c.lock;
      s.showFps = c.fps;
      s.videoDriver = c.driver;
      // Passing Recording means anything OK asks for lands in asked.
      Shell::VideoSettingsDialog dialog(nullptr, Recording());
      QCOMPARE(WidgetById<QRadioButton>(dialog, 1099)->isChecked(), c.windowed == 1);
      QCOMPARE(WidgetById<QCheckBox>(dialog, 1132)->isChecked(), c.resizable == 1);
      QCOMPARE(WidgetById<QCheckBox>(dialog, 1134)->isChecked(), c.render == 1);
      QCOMPARE(WidgetById<QCheckBox>(dialog, 1135)->isChecked(), c.lock == 1);
      QCOMPARE(WidgetById<QCheckBox>(dialog, 1136)->isChecked(), c.fps == 1);
      QCOMPARE(WidgetById<QComboBox>(dialog, 1102)->currentIndex(), c.shownDriver);
      // OK without a change keeps a screen that is gone, and touches
      // nothing that did not change.
      Click(dialog, 1);
      QCOMPARE(dialog.result(), int{QDialog::Accepted});
      // OK with no change saves the stored index as it was, even 7, and does not replace it with a
      // listed screen.
      QCOMPARE(Settings::settings.videoDriver, c.driver);
      // Nothing changed: no limiter to start or stop, and no game's
      // picture to apply the mode to.
      QVERIFY(asked.empty());
    }
  }

  // From the defaults, OK with full screen, render-as-640, lock and FPS all checked and the second
  // screen chosen stores every field and writes the record to disk. The lock box turning on from
  // the default asks for the limiter to start.
  void okStoresAppliesAGamesPictureAndSaves() {
    struct Case {
      int depth;
      std::vector<std::string> asked;
    } cases[] = {
        // Before a game draws the start-up picture keeps its window.
        {8, {"start limiter"}},
        {16, {"start limiter", "apply display mode"}},
    };
    for (const Case& c : cases) {
      Settings::settings = Settings::DefaultSettings();
      Video::display.depth.store(c.depth);
      asked.clear();
      Shell::VideoSettingsDialog dialog(nullptr, Recording());
      Click(dialog, 1101);  // full screen
      Click(dialog, 1134);  // render 320x240 as 640x480: no mode check
      Click(dialog, 1135);
      Click(dialog, 1136);
      // Index 1 is "Side", stored as videoDriver 1.
      WidgetById<QComboBox>(dialog, 1102)->setCurrentIndex(1);
      Click(dialog, 1);
      QCOMPARE(dialog.result(), int{QDialog::Accepted});
      QCOMPARE(asked, c.asked);
      const Settings::SettingsRecord& s = Settings::settings;
      QCOMPARE(s.windowed, uint8_t{0});
      QCOMPARE(s.resizable, uint8_t{0});
      QCOMPARE(s.render320As640, uint8_t{1});
      QCOMPARE(s.lockFrameRate, uint8_t{1});
      QCOMPARE(s.showFps, uint8_t{1});
      QCOMPARE(s.videoDriver, 1u);
      // The saved file holds the record's raw bytes and nothing else.
      QCOMPARE(TestSupport::ReadFile(Settings::SettingsPath()), RecordBytes());
    }
    // Puts back the depth that init and the other tests expect.
    Video::display.depth.store(8);
  }

  // OK in full screen checks 320x240 at 16 bits and then at 32 bits, stopping at the first mode
  // that is missing. For example, with no 16-bit mode only "mode 320x240@16" is asked for and
  // kNo16 is shown. Windowed mode and render-as-640 skip the check.
  void fullScreenNeeds320x240UnlessRenderedAs640x480() {
    struct Case {
      const char* what;
      bool fullScreen, render;
      bool has16, has32;
      std::vector<std::string> asked;
      const char* message;  // nullptr: none, and the dialog closes
    } cases[] = {
        {"windowed: no check", false, false, false, false, {}, nullptr},
        {"rendered as 640x480: no check", true, true, false, false, {}, nullptr},
        {"both modes there",
         true,
         false,
         true,
         true,
         {"mode 320x240@16", "mode 320x240@32"},
         nullptr},
        {"no 16 bits", true, false, false, true, {"mode 320x240@16"}, kNo16},
        {"no 32 bits", true, false, true, false, {"mode 320x240@16", "mode 320x240@32"}, kNo32},
    };
    for (const Case& c : cases) {
      Settings::settings = Settings::DefaultSettings();
      std::filesystem::remove(Settings::SettingsPath());
      const std::vector<uint8_t> before = RecordBytes();
      supports16 = c.has16;
      supports32 = c.has32;
      asked.clear();
      ui.Clear();
      Shell::VideoSettingsDialog dialog(nullptr, Recording());
      // Shown, so that isVisible tells whether OK closed the dialog or left it open.
      dialog.show();
      Click(dialog, c.fullScreen ? 1101 : 1099);
      if (c.render) Click(dialog, 1134);
      // Toggling the FPS box gives OK something to change and save.
      Click(dialog, 1136);
      Click(dialog, 1);
      QCOMPARE(asked, c.asked);
      if (c.message == nullptr) {
        QVERIFY2(!dialog.isVisible(), c.what);
        QVERIFY2(ui.Messages().empty(), c.what);
        // An accepted dialog saves the settings file.
        QVERIFY2(std::filesystem::exists(Settings::SettingsPath()), c.what);
        continue;
      }
      // Refused: the message, the dialog still open, nothing changed.
      QVERIFY2(dialog.isVisible(), c.what);
      QCOMPARE(ui.Messages().size(), size_t{1});
      QCOMPARE(QString::fromStdString(ui.Messages()[0].text), QString(c.message));
      QCOMPARE(ui.Messages()[0].caption, std::string());
      // The refusal goes to the main window, with an empty caption.
      QVERIFY(ui.Messages()[0].owner == MessageOwner::MainWindow);
      QVERIFY2(RecordBytes() == before, c.what);
      QVERIFY2(!std::filesystem::exists(Settings::SettingsPath()), c.what);
      // Cancel then leaves it so.
      Click(dialog, 2);
      QVERIFY2(RecordBytes() == before, c.what);
    }
  }

  // Each round opens a new dialog that reads the flag the previous round stored. The limiter is
  // asked to start only when the box goes from off to on, and to stop only when it goes from on to
  // off. For example, round two finds 1 stored, checks the box again and asks for nothing.
  void theLimiterStartsAndStopsOnlyWhenItsBoxChanges() {
    struct Round {
      bool check;
      std::vector<std::string> asked;
    } rounds[] = {
        {true, {"start limiter"}}, {true, {}},  // on again: already running
        {false, {"stop limiter"}}, {false, {}}, {true, {"start limiter"}},
    };
    for (const Round& round : rounds) {
      asked.clear();
      Shell::VideoSettingsDialog dialog(nullptr, Recording());
      WidgetById<QCheckBox>(dialog, 1135)->setChecked(round.check);
      Click(dialog, 1);
      QCOMPARE(asked, round.asked);
      QCOMPARE(Settings::Flag(Settings::settings.lockFrameRate), round.check);
    }

    // The real limiter follows the box.
    Settings::settings.lockFrameRate = 0;
    for (const bool on : {true, false}) {
      Shell::VideoSettingsDialog dialog;
      WidgetById<QCheckBox>(dialog, 1135)->setChecked(on);
      Click(dialog, 1);
      QCOMPARE(Video::FrameLimiterRunning(), on);
    }
  }

  // With lock stored as 1, clicking 1135 turns it off. All four clicks and the new screen are then
  // dropped by Cancel: no save, no file and no action asked for.
  void cancelChangesNothing() {
    Settings::settings.lockFrameRate = 1;
    const std::vector<uint8_t> before = RecordBytes();
    Shell::VideoSettingsDialog dialog(nullptr, Recording());
    for (int id : {1101, 1134, 1135, 1136}) Click(dialog, id);
    WidgetById<QComboBox>(dialog, 1102)->setCurrentIndex(1);
    Click(dialog, 2);
    QCOMPARE(dialog.result(), int{QDialog::Rejected});
    QVERIFY(RecordBytes() == before);
    QVERIFY(asked.empty());
    QVERIFY(!std::filesystem::exists(Settings::SettingsPath()));
  }

  // --- Register Filetypes --------------------------------------------------

  void fileTypesShowWhatIsOursAndRegisterOnOk() {
    // XDG_DATA_HOME is the user's data directory, where the dialog registers its types.
    // XDG_DATA_DIRS holds the other programs' MIME claims.
    const std::string data = WorkDir() + "/data", system = WorkDir() + "/system";
    const std::string tools = WorkDir() + "/bin", runs = WorkDir() + "/runs.log";
    std::filesystem::create_directories(tools);
    std::filesystem::create_directories(system + "/mime");
    const std::string savedPath = getenv("PATH");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DATA_DIRS", system.c_str(), 1);
    // PATH is cut down to the scratch bin, so only the fake update-mime-database can be found. The
    // desktop database tool is then missing.
    setenv("PATH", tools.c_str(), 1);
    // Only the MIME tool is installed.
    const std::string tool = tools + "/update-mime-database";
    // The fake tool appends its own path and its first argument to runs.log, so the test can see
    // each run.
    std::ofstream(tool) << "#!/bin/sh\necho \"$0 $1\" >> '" << runs << "'\n";
    // The script must be executable to be found and run through PATH.
    chmod(tool.c_str(), 0755);
    // Another program claims .v64 at the usual weight and .bin at the
    // highest there is.
    std::ofstream(system + "/mime/globs2") << "50:application/x-n64-rom:*.v64\n"
                                              "100:application/x-cd-image:*.bin\n";

    {
      // Nothing has been registered in the data directory yet, so all four boxes open unchecked.
      Shell::FileTypesDialog dialog;
      QCOMPARE(dialog.windowTitle(), QString("Register Filetypes"));
      const std::pair<int, const char*> boxes[] = {{1104, ".N64"}, {1105, ".U64"}, {1106, ".V64"},
                                                   {1107, ".BIN"}, {1, "OK"},      {2, "Cancel"}};
      for (const auto& [id, text] : boxes) {
        QCOMPARE(WidgetById<QAbstractButton>(dialog, id)->text(), QString(text));
      }
      QStringList texts;
      for (auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
      QCOMPARE(texts, (QStringList{
                          "Project Morvane can register certain file extenstions to allow",
                          "files to be automatically open from the shell or explorer.",
                          "Because some of these extensions are possibly used by",
                          "other applications, you can choose which extenstions you",
                          "want to register.",
                      }));
      for (int id = 1104; id <= 1107; ++id)
        QVERIFY(!WidgetById<QCheckBox>(dialog, id)->isChecked());
      // Cancel writes nothing.
      Click(dialog, 1104);
      Click(dialog, 2);
      // Waits for any registration the dialog started, so the check that follows does not race it.
      FileTypes::WaitForRegistrations();
      QVERIFY(!std::filesystem::exists(FileTypes::PackagePath(".n64")));
    }
    {
      Shell::FileTypesDialog dialog;
      // N64, V64 and BIN are checked; U64 is left unchecked.
      for (int id : {1104, 1106, 1107}) Click(dialog, id);
      Click(dialog, 1);
      QCOMPARE(dialog.result(), int{QDialog::Accepted});
      FileTypes::WaitForRegistrations();
    }
    // One run of the tool that is there, one message for the one that is not.
    std::ifstream log(runs);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    // One run of the MIME tool, pointed at the user's mime directory under XDG_DATA_HOME.
    QCOMPARE(lines, (std::vector<std::string>{tool + " " + data + "/mime"}));
    // The missing desktop tool produces a message, not a failure of the whole registration.
    QCOMPARE(ui.Messages().size(), size_t{1});
    QVERIFY(ui.Messages()[0].text.find(
                "update-desktop-database (desktop-file-utils) is not installed") !=
            std::string::npos);
    {
      // .N64 and .V64 are ours now; .BIN stays with the program that
      // claims it most strongly, and unchecked .U64 was left alone.
      Shell::FileTypesDialog dialog;
      // Indexed by id - 1104, in the order .N64, .U64, .V64, .BIN.
      const bool expected[] = {true, false, true, false};
      for (int id = 1104; id <= 1107; ++id) {
        QCOMPARE(WidgetById<QCheckBox>(dialog, id)->isChecked(), expected[id - 1104]);
      }
    }
    // A program installed later that claims .n64 more strongly takes it.
    std::ofstream(system + "/mime/globs2") << "90:application/x-n64-rom:*.n64\n";
    {
      Shell::FileTypesDialog dialog;
      QVERIFY(!WidgetById<QCheckBox>(dialog, 1104)->isChecked());
      QVERIFY(WidgetById<QCheckBox>(dialog, 1106)->isChecked());
    }
    // Puts back the environment so later tests find the real tools and directories.
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
  }

  // --- the window on the screens ---------------------------------------------

  void windowScaleOnAWideScreenAndAHiDpiOne() {
    // Memory is reset before the picture is drawn from it, so only the two pokes below set pixels.
    TestSupport::FreshMemory();
    Shell::MainWindow window;
    window.show();
    // Attaches the video backend to this window and its picture widget.
    QVERIFY(Video::Backend::InitVideo(&window, window.Picture()));
    QScreen* side = QGuiApplication::screens()[1];
    struct Case {
      const char* screen;
      int width;    // of the console picture
      bool render;  // "Render 320x240 as 640x480"
      int factor;
      QSize client;  // logical pixels
      int pixel;     // device pixels per console pixel
    } cases[] = {
        {"Main", 320, false, 1, {320, 240}, 1},
        {"Main", 320, false, 2, {640, 480}, 2},
        {"Main", 320, false, 3, {960, 720}, 3},
        {"Main", 320, false, 4, {1280, 960}, 4},
        {"Main", 320, true, 2, {1280, 960}, 4},
        {"Main", 640, false, 2, {1280, 960}, 2},
        // 1920 x 1440 would not fit: the largest that does.
        {"Main", 640, false, 3, {1280, 960}, 2},
        // 1.25 device pixels to the logical one: whole device pixels for
        // every console pixel, never less than asked for.
        {"Side", 320, false, 1, {512, 384}, 2},
        {"Side", 320, false, 2, {768, 576}, 3},
    };
    // The pokes below write at this address, from which the picture is read.
    Video::display.origin.store(0x00100000);
    for (const Case& c : cases) {
      const QString what = QString("%1 %2 x%3").arg(c.screen).arg(c.width).arg(c.factor);
      window.setScreen(c.screen == QString("Side") ? side : QGuiApplication::primaryScreen());
      // QTRY waits until the window has moved to the requested screen.
      QTRY_COMPARE(window.screen()->name(), QString(c.screen));
      Settings::SetFlag(Settings::settings.render320As640, c.render);
      Video::Backend::SetPictureScale(c.factor, true);
      Video::display.modeWidth.store(c.width);
      // Three quarters of the width: 320 gives 240 and 640 gives 480.
      Video::display.modeHeight.store(c.width * 3 / 4);
      Video::display.depth.store(16);
      // At depth 16, as after a game has drawn, so the mode is applied to the window.
      Video::Backend::ApplyDisplayMode();
      // Waits for the resize that applying the mode triggers.
      QTRY_COMPARE(window.Picture()->size(), c.client);
      QCOMPARE(Video::display.clientWidth.load(), c.client.width());

      // The first console pixel red, the next black: a square of whole
      // device pixels, and the next one starts right after it.
      Memory::PokeHalf(0x00100000, 0xF801);
      Memory::PokeHalf(0x00100002, 0x0001);
      Video::Output().PresentFrame();
      const QImage shown = window.Picture()->grab().toImage();
      // The grab is in device pixels. For example, Side at 320 and factor 1 gives 640x480.
      QVERIFY2(shown.size() == QSize(c.width, c.width * 3 / 4) * c.pixel, qPrintable(what));
      // The last device pixel of the first square is still red, while the first device pixel to
      // its right and the first one below, outside the red console pixel, are black.
      QVERIFY2(shown.pixel(c.pixel - 1, c.pixel - 1) == qRgb(255, 0, 0), qPrintable(what));
      QVERIFY2(shown.pixel(c.pixel, 0) == qRgb(0, 0, 0), qPrintable(what));
      QVERIFY2(shown.pixel(0, c.pixel) == qRgb(0, 0, 0), qPrintable(what));
    }
    // Taken to the other screen, the game's window is sized for its ratio.
    window.setScreen(QGuiApplication::primaryScreen());
    QTRY_COMPARE(window.Picture()->size(), QSize(640, 480));
    window.setScreen(side);
    QTRY_COMPARE(window.Picture()->size(), QSize(768, 576));
    Settings::settings = Settings::DefaultSettings();
    Video::display.depth.store(8);
    // Restores the default scale, so the next window does not start at factor 2.
    Video::Backend::SetPictureScale(Video::Backend::kDefaultWindowScale, true);
    Video::Backend::ShutdownVideo();
  }

  void fullScreenGoesToTheChosenScreen() {
    Shell::MainWindow window;
    window.show();
    QVERIFY(Video::Backend::InitVideo(&window, window.Picture()));
    Video::display.modeWidth.store(320);
    Video::display.modeHeight.store(240);
    Video::display.depth.store(16);
    // Screen 9 does not exist, so full screen uses the window's own screen. By then that is Main,
    // after the round for screen 0.
    for (const int screen : {1, 0, 9}) {
      Settings::settings.videoDriver = static_cast<uint32_t>(screen);
      Settings::SetFlag(Settings::settings.windowed, false);
      Video::Backend::ApplyDisplayMode();
      // A screen that is not there: the window's own.
      QScreen* expected = QGuiApplication::screens()[screen == 1 ? 1 : 0];
      // Full screen covers exactly the chosen screen's geometry.
      QTRY_COMPARE(window.geometry(), expected->geometry());
      QVERIFY(window.isFullScreen());
      // Each round goes back to windowed, so the next round's full-screen switch is a real change.
      Settings::SetFlag(Settings::settings.windowed, true);
      Video::Backend::ApplyDisplayMode();
      QTRY_VERIFY(!window.isFullScreen());
    }
    Settings::settings = Settings::DefaultSettings();
    Video::display.depth.store(8);
    Video::Backend::ShutdownVideo();
  }
};

// Builds the QApplication after calling initMain, then runs every private slot in order.
QTEST_MAIN(SettingsDialogsTest)
#include "settings_dialogs_test.moc"
