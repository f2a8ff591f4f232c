// The Audio Settings dialog and the music open dialog, driven with Qt Test
// on the offscreen platform and SDL's dummy audio driver.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/music_player.h"
#include "core/commands.h"
#include "core/host.h"
#include "shell/audio_settings_dialog.h"
#include "core/settings.h"
#include "tests/support/test_support.h"

namespace {

// Each test process gets its own directory under the current one. initTestCase wipes and recreates
// it and cleanupTestCase removes it, so the settings files written here never reach the user's
// configuration.
std::string WorkDir() {
  return std::filesystem::current_path() / ("tmp_audio_dialog_" + std::to_string(getpid()));
}

// The dialog gives each control its numeric identifier as its object name. The result is null when
// no child of type T has that name, and the callers that dereference it at once rely on the
// control being there.
template <typename T>
T* WidgetById(QDialog& dialog, int id) {
  return dialog.findChild<T*>(QString::number(id));
}

// Reads the entries of the device combo box (1016) in order. Which list it holds depends on the
// force-software-mixing check box, as forceSoftwareMixingSwitchesTheDeviceList shows.
std::vector<QString> DeviceNames(QDialog& dialog) {
  std::vector<QString> names;
  QComboBox* list = WidgetById<QComboBox>(dialog, 1016);
  for (int i = 0; i < list->count(); ++i) names.push_back(list->itemText(i));
  return names;
}

// init deletes the settings file before each test, so finding it here means the dialog or the
// chooser saved the record during that test.
bool StoredFileExists() { return std::filesystem::exists(Settings::SettingsPath()); }

}  // namespace

class AudioSettingsDialogTest : public QObject {
  Q_OBJECT

 private:
  // Installed as the user interface in initTestCase. init clears it before each test, so
  // ProgressLog and Messages hold only what the current test produced.
  HeadlessUserInterface ui{false};

  // What the dialog shows for each check box and radio, by identifier.
  static std::vector<std::pair<int, bool>> Marks(QDialog& dialog) {
    // The pairs come out in ascending identifier order, so the expected tables must list their
    // identifiers in that same order.
    std::vector<std::pair<int, bool>> marks;
    // 1018 to 1035 covers every check box and radio the dialog names. An identifier with no button
    // is skipped rather than reported.
    for (int id = 1018; id <= 1035; ++id) {
      if (auto* button = WidgetById<QAbstractButton>(dialog, id)) marks.emplace_back(id, button->isChecked());
    }
    return marks;
  }

 private slots:
  // The dummy SDL driver is chosen before any audio is opened, so the tests need no sound
  // hardware. The configuration home points into the work directory, so the settings path resolves
  // there.
  void initTestCase() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove_all(WorkDir());
    std::filesystem::create_directories(WorkDir());
    setenv("MORVAN_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
    TestSupport::SetUi(&ui);
  }

  // Every test starts from the default record with mixViaThread forced off, with no settings file
  // and with an empty UI log. opensWithTheStoredSettings sets mixViaThread back on explicitly.
  void init() {
    Settings::settings = Settings::DefaultSettings();
    Settings::settings.mixViaThread = 0;
    std::filesystem::remove(Settings::SettingsPath());
    ui.Clear();
  }

  // The audio output is shut down while the headless UI is still installed, and only then is the
  // UI detached.
  void cleanupTestCase() {
    AudioOutput::ShutdownAudioOutput();
    TestSupport::SetUi(nullptr);
    std::filesystem::remove_all(WorkDir());
  }

  // Identifier 3 is Autodetect, 1 is OK and 2 is Cancel. The later tests click these buttons by
  // those numbers.
  void controlsCarryTheirIdentifiersAndTexts() {
    Shell::AudioSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Audio Settings"));
    const std::pair<int, const char*> texts[] = {
        {1020, "Disable Audio"}, {1018, "Force software mixing"}, {1019, "Mix via thread"},
        {1021, "8 Bits"},        {1022, "16 Bits"},               {1023, "48 Khz"},
        {1024, "44 Khz"},        {1025, "22 Khz"},                {1026, "11 Khz"},
        {1027, "Mono"},          {1028, "Stereo"},                {1029, "High Quality (16 bit)"},
        {1030, "Interpolation"}, {1031, "Normal"},                {1032, "High"},
        {1033, "Realtime"},      {1034, "Cubic Player"},          {1035, "XTC-Play"},
        {3, "Autodetect"},       {1, "OK"},                       {2, "Cancel"},
    };
    for (const auto& [id, text] : texts) {
      auto* control = WidgetById<QAbstractButton>(dialog, id);
      // The failure message is the identifier, so a missing control is named in the test output.
      QVERIFY2(control != nullptr, std::to_string(id).c_str());
      QCOMPARE(control->text(), QString(text));
    }
    QVERIFY(WidgetById<QComboBox>(dialog, 1016) != nullptr);
    QStringList groups;
    for (auto* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
    for (const char* title : {"Audio Setup", "Bit Depth", "Sample Rate", "Channels", "Mixing Setup",
                              "Priority", "Emulation"}) {
      QVERIFY2(groups.contains(title), title);
    }
    QStringList labels;
    for (auto* label : dialog.findChildren<QLabel*>()) labels << label->text();
    QVERIFY(labels.contains("Device:"));
    QVERIFY(labels.contains("Please read MORVAN.DOC for more info on these settings!"));
  }

  // Each stored value maps to one mark. bitsPerSample 8 checks 1021, sampleRateCode 22 checks 1025
  // (22 Khz), channels 1 checks Mono (1027), mixerPriority 2 checks Realtime (1033), and
  // interpolation 1 checks 1030.
  void opensWithTheStoredSettings() {
    Settings::SettingsRecord& s = Settings::settings;
    s.audioDevice = 1;
    s.audioDisabled = 1;
    s.forceSoftwareMixing = 1;
    s.mixViaThread = 1;
    s.bitsPerSample = 8;
    s.sampleRateCode = 22;
    s.channels = 1;
    s.highQualityMixing = 0;
    s.interpolation = 1;
    s.mixerPriority = 2;
    s.cubicPlayerEmulation = 1;
    s.xtcPlayEmulation = 0;
    Shell::AudioSettingsDialog dialog;
    const std::vector<std::pair<int, bool>> expected = {
        {1018, true},  {1019, true},  {1020, true},  {1021, true},  {1022, false}, {1023, false},
        {1024, false}, {1025, true},  {1026, false}, {1027, true},  {1028, false}, {1029, false},
        {1030, true},  {1031, false}, {1032, false}, {1033, true},  {1034, true},  {1035, false},
    };
    QCOMPARE(Marks(dialog), expected);
    // Software mixing forced: the wave-output driver's list.
    const std::vector<QString> names = DeviceNames(dialog);
    // audioDevice is 1, so the list needs at least two entries for index 1 to be selected.
    QVERIFY(names.size() >= 2);
    QCOMPARE(names[0], QString("Wave Mapper"));
    QCOMPARE(WidgetById<QComboBox>(dialog, 1016)->currentIndex(), 1);
  }

  // 33 is no sample-rate code and 9 is no priority that any radio stands for. No radio in those
  // groups is checked, and OK writes the stored values back untouched.
  void storedValueWithoutARadioLeavesItsGroupEmptyAndUnchanged() {
    Settings::settings.sampleRateCode = 33;
    Settings::settings.mixerPriority = 9;
    Shell::AudioSettingsDialog dialog;
    for (int id : {1023, 1024, 1025, 1026, 1031, 1032, 1033}) {
      QVERIFY2(!WidgetById<QRadioButton>(dialog, id)->isChecked(), std::to_string(id).c_str());
    }
    WidgetById<QPushButton>(dialog, 1)->click();
    QCOMPARE(Settings::settings.sampleRateCode, uint8_t{33});
    QCOMPARE(Settings::settings.mixerPriority, uint8_t{9});
  }

  // From the defaults, each check-box click flips its default. Clicking 1029 turns high quality
  // off, so its default is on. 1023 stores rate code 48 and 1031 (Normal) stores priority 0.
  void okStoresTheControlsAndSaves() {
    Shell::AudioSettingsDialog dialog;
    WidgetById<QComboBox>(dialog, 1016)->setCurrentIndex(1);
    WidgetById<QCheckBox>(dialog, 1020)->click();  // disable audio
    WidgetById<QCheckBox>(dialog, 1019)->click();  // mix via thread
    WidgetById<QRadioButton>(dialog, 1021)->click();
    WidgetById<QRadioButton>(dialog, 1023)->click();
    WidgetById<QRadioButton>(dialog, 1027)->click();
    WidgetById<QCheckBox>(dialog, 1029)->click();  // high quality off
    WidgetById<QRadioButton>(dialog, 1031)->click();
    WidgetById<QCheckBox>(dialog, 1035)->click();
    WidgetById<QPushButton>(dialog, 1)->click();
    QCOMPARE(dialog.result(), int{QDialog::Accepted});

    const Settings::SettingsRecord& s = Settings::settings;
    // audioDevice is compared as unsigned, unlike the single-byte fields below.
    QCOMPARE(s.audioDevice, 1u);
    QCOMPARE(s.audioDisabled, uint8_t{1});
    QCOMPARE(s.mixViaThread, uint8_t{1});
    QCOMPARE(s.bitsPerSample, uint8_t{8});
    QCOMPARE(s.sampleRateCode, uint8_t{48});
    QCOMPARE(s.channels, uint8_t{1});
    QCOMPARE(s.highQualityMixing, uint8_t{0});
    QCOMPARE(s.mixerPriority, uint8_t{0});
    QCOMPARE(s.xtcPlayEmulation, uint8_t{1});
    // The whole record is on disk.
    std::ifstream file(Settings::SettingsPath(), std::ios::binary);
    // The settings file holds the record as raw bytes, so its size equals sizeof(SettingsRecord)
    // and its contents equal the record in memory byte for byte.
    std::vector<char> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    QCOMPARE(stored.size(), sizeof(Settings::SettingsRecord));
    QVERIFY(std::memcmp(stored.data(), &Settings::settings, stored.size()) == 0);
  }

  void autodetectRefillsTheDialogAndCancelKeepsNothing() {
    Settings::SettingsRecord& s = Settings::settings;
    s.audioDevice = 0;
    s.bitsPerSample = 8;
    s.sampleRateCode = 11;
    s.channels = 1;
    // A byte copy taken before the dialog opens, so that Cancel can be checked to leave every
    // field as it was.
    const Settings::SettingsRecord before = s;
    Shell::AudioSettingsDialog dialog;
    // Autodetect (3) overwrites the device and format controls with what the audio driver reports,
    // but only in the dialog.
    WidgetById<QPushButton>(dialog, 3)->click();
    // SDL's dummy driver: its one device behind the default, 16-bit stereo
    // at 44.1 kHz.
    QCOMPARE(WidgetById<QComboBox>(dialog, 1016)->currentIndex(), 1);
    QVERIFY(WidgetById<QRadioButton>(dialog, 1022)->isChecked());
    QVERIFY(WidgetById<QRadioButton>(dialog, 1024)->isChecked());
    QVERIFY(WidgetById<QRadioButton>(dialog, 1028)->isChecked());
    // Progress entries have the form "wait:" caption "|" text. The first entry is the wait window
    // shown while autodetection runs.
    QCOMPARE(ui.ProgressLog().front(),
             std::string("wait:Audio Configuration|Autodetecting sound card capabilities.\nOne moment..."));
    // A change after autodetection followed by Cancel: neither the controls nor the autodetected
    // values reach the record, and nothing is saved.
    WidgetById<QCheckBox>(dialog, 1034)->click();
    WidgetById<QPushButton>(dialog, 2)->click();
    QCOMPARE(dialog.result(), int{QDialog::Rejected});
    QVERIFY(std::memcmp(&before, &Settings::settings, sizeof before) == 0);
    QVERIFY(!StoredFileExists());
  }

  // Each click on 1018 swaps the device list. The forced-software list starts with "Wave Mapper"
  // and the other list starts with "Primary Sound Driver".
  void forceSoftwareMixingSwitchesTheDeviceList() {
    Settings::settings.forceSoftwareMixing = 1;
    Shell::AudioSettingsDialog dialog;
    QCOMPARE(DeviceNames(dialog).front(), QString("Wave Mapper"));
    WidgetById<QCheckBox>(dialog, 1018)->click();
    QCOMPARE(DeviceNames(dialog).front(), QString("Primary Sound Driver"));
    WidgetById<QCheckBox>(dialog, 1018)->click();
    QCOMPARE(DeviceNames(dialog).front(), QString("Wave Mapper"));
  }

  // RunAudioSettings shows the real modal dialog. The zero-delay timer fires once its event loop
  // is running, picks 22 Khz and clicks OK.
  void audioSettingsCommandRestartsTheOutput() {
    QVERIFY(AudioOutput::InitAudioOutput());
    Sound::SoundDriver* before = AudioOutput::Driver();
    QVERIFY(before != nullptr);
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;  // the command then waits, and ctest says so
      // Now at 22 kHz.
      WidgetById<QRadioButton>(*dialog, 1025)->click();
      WidgetById<QPushButton>(*dialog, 1)->click();
    });
    // The call returns the dialog's result. Accepting stops the music menu's Play, Pause and Stop
    // items and restarts the output with the new settings.
    QCOMPARE(Shell::RunAudioSettings(nullptr), int{QDialog::Accepted});
    for (int id : {Command::CirroluxPlay, Command::CirroluxPause, Command::CirroluxStop}) {
      QCOMPARE(ui.MenuEnabled(id), 0);
    }
    QVERIFY(AudioOutput::Driver() != nullptr);
    // Rate code 22 opens the output at 22050 Hz.
    QCOMPARE(AudioOutput::Driver()->Rate(), 22050);
    // No message means the output was restarted without an error being reported.
    QVERIFY(ui.Messages().empty());
    AudioOutput::ShutdownAudioOutput();
  }

  void musicOpenDialogRemembersItsDirectory() {
    const std::string directory = WorkDir() + "/music";
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/tune.wav";
    // Four bytes are enough: the chooser only needs an existing file to select.
    std::ofstream(path, std::ios::binary) << "RIFF";
    bool filterOk = false;
    // The lambda runs inside the modal loop that ChooseMusicFile starts and captures locals by
    // reference. It records whether the filters are right and then accepts with the tune selected.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Exactly two filters: the music filter first, then All Files.
      filterOk = dialog->nameFilters().size() == 2 &&
                 dialog->nameFilters()[0].startsWith(Shell::kMusicFilter) &&
                 dialog->nameFilters()[1].startsWith("All Files *.*");
      dialog->selectFile(QString::fromStdString(path));
      // Calls the dialog's accept slot through the meta-object system, as pressing its OK button
      // would.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string chosen;
    QVERIFY(Shell::ChooseMusicFile(nullptr, &chosen));
    QVERIFY(filterOk);
    QCOMPARE(chosen, path);
    // The directory is kept with a trailing slash, and choosing a file also writes the settings
    // file.
    QCOMPARE(std::string(Settings::settings.lastMusicDirectory), directory + "/");
    QVERIFY(StoredFileExists());
  }

  // With audio disabled, InitAudioOutput fails and OpenMusicCommand returns false before any
  // dialog appears. The timer rejects any modal dialog that does show, so such a failure is
  // reported instead of hanging.
  void openCommandDoesNothingWhileThePlayerMayNotSound() {
    Settings::settings.audioDisabled = 1;
    QVERIFY(!AudioOutput::InitAudioOutput());
    // Were a dialog shown, this would close it and say so.
    bool dialogShown = false;
    QTimer::singleShot(0, [&dialogShown] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialogShown = true;
        dialog->reject();
      }
    });
    QVERIFY(!Shell::OpenMusicCommand(nullptr));
    QVERIFY(!dialogShown);
  }
};

QTEST_MAIN(AudioSettingsDialogTest)
#include "audio_settings_dialog_test.moc"
