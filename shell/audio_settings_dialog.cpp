/*
 * A modal dialog edits the audio settings record. The constructor builds the widgets and gives
 * each a numeric object name; Fill then copies record_ into them. OK runs Store, which writes the
 * widget states into the global Settings::settings and saves them; Cancel drops the edits;
 * Autodetect rewrites record_ and refills the widgets. RunAudioSettings disables three menu items
 * and shuts audio output down before showing the dialog, then starts output again once the dialog
 * is gone. ChooseMusicFile and OpenMusicCommand let the user pick a music file, remember its
 * directory and pass the file to the music player.
 */
#include "shell/audio_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

#include "audio/audio_output.h"
#include "audio/music_player.h"
#include "core/commands.h"
#include "core/host.h"

namespace Shell {

namespace {

// The box is parented to the given widget and added to the layout, and its object name is the
// decimal id, as with every widget built here.
QCheckBox* Check(QWidget* parent, QLayout* layout, const char* text, int id) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::number(id));
  layout->addWidget(box);
  return box;
}

// id becomes the radio button's object name, and value becomes its id within the QButtonGroup,
// which is how Select, IsChecked and checkedId find it.
struct Choice {
  const char* text;
  int id;
  int value;
};

// A group of radio buttons whose button ids are the values they store.
QButtonGroup* Radios(QWidget* parent, QGroupBox* group, std::initializer_list<Choice> choices) {
  // The layout belongs to the group box, and the QButtonGroup belongs to the dialog, so Qt deletes
  // both along with the dialog.
  auto* layout = new QVBoxLayout(group);
  auto* buttons = new QButtonGroup(parent);
  for (const Choice& choice : choices) {
    auto* radio = new QRadioButton(choice.text, group);
    radio->setObjectName(QString::number(choice.id));
    buttons->addButton(radio, choice.value);
    layout->addWidget(radio);
  }
  return buttons;
}

// A stored value that matches no button leaves the group unselected.
void Select(QButtonGroup* buttons, int value) {
  // An exclusive group will not uncheck its checked button, so exclusivity is switched off while
  // the states are set; this lets a value that matches no button leave every button unchecked.
  buttons->setExclusive(false);
  for (QAbstractButton* button : buttons->buttons()) button->setChecked(buttons->id(button) == value);
  buttons->setExclusive(true);
}

bool IsChecked(QButtonGroup* buttons, int value) {
  // button() returns null for an id no button has, so IsChecked(bits_, 12) gives false.
  QAbstractButton* button = buttons->button(value);
  return button != nullptr && button->isChecked();
}

QPushButton* Button(QWidget* parent, const char* text, int id) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  // With autoDefault off, Enter goes only to OK, the one button made default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

AudioSettingsDialog::AudioSettingsDialog(QWidget* parent)
    : QDialog(parent), record_(Settings::settings) {
  setWindowTitle("Audio Settings");
  auto* layout = new QVBoxLayout(this);

  auto* setup = new QGroupBox("Audio Setup", this);
  auto* setupLayout = new QVBoxLayout(setup);
  auto* deviceRow = new QHBoxLayout;
  auto* deviceLabel = new QLabel("Device:", setup);
  device_ = new QComboBox(setup);
  device_->setObjectName("1016");
  device_->setMinimumWidth(260);
  deviceLabel->setBuddy(device_);
  deviceRow->addWidget(deviceLabel);
  deviceRow->addWidget(device_, 1);
  setupLayout->addLayout(deviceRow);
  disable_ = Check(setup, setupLayout, "Disable Audio", 1020);
  forceSoftware_ = Check(setup, setupLayout, "Force software mixing", 1018);
  viaThread_ = Check(setup, setupLayout, "Mix via thread", 1019);
  layout->addWidget(setup);

  auto* formats = new QGridLayout;
  auto* bitDepth = new QGroupBox("Bit Depth", this);
  bits_ = Radios(this, bitDepth, {{"8 Bits", 1021, 8}, {"16 Bits", 1022, 16}});
  auto* sampleRate = new QGroupBox("Sample Rate", this);
  rate_ = Radios(this, sampleRate,
                 {{"48 Khz", 1023, 48}, {"44 Khz", 1024, 44}, {"22 Khz", 1025, 22}, {"11 Khz", 1026, 11}});
  auto* channelGroup = new QGroupBox("Channels", this);
  channels_ = Radios(this, channelGroup, {{"Mono", 1027, 1}, {"Stereo", 1028, 2}});
  auto* mixing = new QGroupBox("Mixing Setup", this);
  auto* mixingLayout = new QVBoxLayout(mixing);
  highQuality_ = Check(mixing, mixingLayout, "High Quality (16 bit)", 1029);
  interpolation_ = Check(mixing, mixingLayout, "Interpolation", 1030);
  auto* priority = new QGroupBox("Priority", this);
  priority_ = Radios(this, priority, {{"Normal", 1031, 0}, {"High", 1032, 1}, {"Realtime", 1033, 2}});
  auto* emulation = new QGroupBox("Emulation", this);
  auto* emulationLayout = new QVBoxLayout(emulation);
  cubicPlayer_ = Check(emulation, emulationLayout, "Cubic Player", 1034);
  xtcPlay_ = Check(emulation, emulationLayout, "XTC-Play", 1035);
  formats->addWidget(bitDepth, 0, 0);
  // The sample-rate box spans rows 0 and 1 of column 1, and the emulation box fills all three
  // columns of row 2.
  formats->addWidget(sampleRate, 0, 1, 2, 1);
  formats->addWidget(channelGroup, 1, 0);
  formats->addWidget(mixing, 0, 2);
  formats->addWidget(priority, 1, 2);
  formats->addWidget(emulation, 2, 0, 1, 3);
  layout->addLayout(formats);

  auto* note = new QLabel("Please read MORVAN.DOC for more info on these settings!", this);
  note->setObjectName("note");
  layout->addWidget(note);

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = Button(this, "OK", 1);
  ok->setDefault(true);
  QPushButton* cancel = Button(this, "Cancel", 2);
  QPushButton* autodetect = Button(this, "Autodetect", 3);
  buttons->addWidget(autodetect);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Store runs before accept, so exec returns Accepted only after the settings have been saved.
  connect(ok, &QPushButton::clicked, this, [this] {
    Store();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(autodetect, &QPushButton::clicked, this, [this] { Autodetect(); });
  // The list follows the box: the devices of the driver kind it names.
  connect(forceSoftware_, &QCheckBox::clicked, this, [this](bool on) { FillDevices(on); });
  // Fill runs after the connections, but setChecked does not emit clicked, so filling does not
  // call FillDevices a second time.
  Fill();
}

// Each item carries the device id as its data, but the setting holds the list index. A stored
// index past the end, such as 3 when there are two devices, leaves nothing selected.
void AudioSettingsDialog::FillDevices(bool forceSoftwareMixing) {
  device_->clear();
  for (const AudioOutput::AudioDevice& device : AudioOutput::EnumerateAudioDevices(forceSoftwareMixing)) {
    device_->addItem(QString::fromStdString(device.name), device.id);
  }
  const int stored = static_cast<int>(record_.audioDevice);
  device_->setCurrentIndex(stored < device_->count() ? stored : -1);
}

void AudioSettingsDialog::Fill() {
  FillDevices(record_.forceSoftwareMixing != 0);
  disable_->setChecked(record_.audioDisabled != 0);
  forceSoftware_->setChecked(record_.forceSoftwareMixing != 0);
  viaThread_->setChecked(record_.mixViaThread != 0);
  Select(bits_, record_.bitsPerSample);
  Select(rate_, record_.sampleRateCode);
  Select(channels_, record_.channels);
  highQuality_->setChecked(record_.highQualityMixing != 0);
  interpolation_->setChecked(record_.interpolation != 0);
  Select(priority_, record_.mixerPriority);
  cubicPlayer_->setChecked(record_.cubicPlayerEmulation != 0);
  xtcPlay_->setChecked(record_.xtcPlayEmulation != 0);
}

void AudioSettingsDialog::Autodetect() {
  // Into the dialog's own copy: only OK makes it the settings.
  AudioOutput::AutodetectSoundCard(record_);
  Fill();
}

void AudioSettingsDialog::Store() {
  Settings::SettingsRecord& s = Settings::settings;
  // currentIndex is -1 when nothing is selected; the earlier device index is then kept.
  if (device_->currentIndex() >= 0) s.audioDevice = static_cast<uint32_t>(device_->currentIndex());
  s.audioDisabled = disable_->isChecked() ? 1 : 0;
  s.forceSoftwareMixing = forceSoftware_->isChecked() ? 1 : 0;
  s.mixViaThread = viaThread_->isChecked() ? 1 : 0;
  // Any state except 8 checked, including no button checked, saves 16. Channels below work the
  // same way: anything except mono saves 2.
  s.bitsPerSample = IsChecked(bits_, 8) ? 8 : 16;
  // If no rate button is checked, sampleRateCode keeps its earlier value.
  for (int code : {11, 22, 44, 48}) {
    if (IsChecked(rate_, code)) {
      s.sampleRateCode = static_cast<uint8_t>(code);
      break;
    }
  }
  s.channels = IsChecked(channels_, 1) ? 1 : 2;
  s.highQualityMixing = highQuality_->isChecked() ? 1 : 0;
  s.interpolation = interpolation_->isChecked() ? 1 : 0;
  // checkedId is -1 when no button is checked, and the stored priority is then left as it was.
  if (priority_->checkedId() >= 0) s.mixerPriority = static_cast<uint8_t>(priority_->checkedId());
  s.cubicPlayerEmulation = cubicPlayer_->isChecked() ? 1 : 0;
  s.xtcPlayEmulation = xtcPlay_->isChecked() ? 1 : 0;
  Settings::SaveSettings();
}

int RunAudioSettings(QWidget* parent) {
  UI().EnableMenuItem(Command::CirroluxPlay, false);
  UI().EnableMenuItem(Command::CirroluxPause, false);
  UI().EnableMenuItem(Command::CirroluxStop, false);
  // Output stays stopped while the dialog is open. The inner scope destroys the dialog before
  // output restarts, and output restarts whether the dialog was accepted or cancelled.
  AudioOutput::ShutdownAudioOutput();
  int result;
  {
    AudioSettingsDialog dialog(parent);
    result = dialog.exec();
  }
  AudioOutput::StartAudioOutput();
  return result;
}

bool ChooseMusicFile(QWidget* parent, std::string* path) {
  QFileDialog dialog(parent, "Open");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Upper-case names are as common as lower-case ones, and the file system
  // tells them apart.
  dialog.setNameFilters({
      QString("%1 (*.mod *.s3m *.xm *.mp1 *.mp2 *.mp3 *.wav *.MOD *.S3M *.XM *.MP1 *.MP2 *.MP3 *.WAV)")
          .arg(kMusicFilter),
      QString("All Files *.* (*)"),
  });
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // The field is a char array, and an empty first byte means no directory has been remembered, so
  // the dialog opens in its default place.
  const char* directory = Settings::settings.lastMusicDirectory;
  if (directory[0] != '\0') {
    // A damaged settings file may leave the field without its terminator.
    dialog.setDirectory(QString::fromLocal8Bit(
        directory, static_cast<qsizetype>(strnlen(directory, sizeof Settings::settings.lastMusicDirectory))));
  }
  // Cancel or an empty selection returns false and leaves *path as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().first().toLocal8Bit().toStdString();
  Settings::RememberDirectory(Settings::settings.lastMusicDirectory, *path);
  return true;
}

bool OpenMusicCommand(QWidget* parent) {
  // When music commands are disabled, no dialog is shown.
  if (!MusicPlayer::CommandsEnabled()) return false;
  std::string path;
  if (!ChooseMusicFile(parent, &path)) return false;
  // The directory is already remembered at this point, so it changes even when opening the file
  // fails.
  return MusicPlayer::OpenMusicFile(path);
}

}  // namespace Shell
