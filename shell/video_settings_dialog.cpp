/*
 * Builds the Video Settings dialog from the settings record, keeps its controls in step with the
 * chosen mode, and on OK writes them back through Store. The constructor fills the driver list
 * from the screens Qt reports, sets each control from the record, then runs FollowMode so the
 * enabled states match before the dialog shows. Store checks the display first, then writes the
 * flags, starts or stops the limiter, applies the mode and saves. Everything beyond the record
 * goes through the VideoActions function pointers.
 */
#include "shell/video_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/host.h"
#include "core/settings.h"
#include "video/display.h"
#include "video/frame_limiter.h"
#include "video/qt/display_modes.h"

namespace Shell {

namespace {

using Settings::Flag;
using Settings::SetFlag;
using Settings::settings;

// The list has room for 16 screens; any more are left out.
constexpr int kMaxDrivers = 16;

constexpr const char* kNo320x240At16 =
    "Your display driver does not support DirectDraw in 320x240 @ 16bpp mode.\n\n"
    "In order to use fullscreen, you will need to check the 'Render 320x240 as 640x480' box.";
constexpr const char* kNo320x240At32 =
    "Your display driver does not support DirectDraw in 320x240 @ 32bpp mode.\n\n"
    "In order to use fullscreen, you will need to check the 'Render 320x240 as 640x480' box.";

// Sets the object name to the decimal id and hands the same widget back, so creation, naming and
// assignment fit in one expression; id 1099 gives the name "1099".
template <typename T>
T* Named(T* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

}  // namespace

VideoActions RealVideoActions() {
  return VideoActions{
      Video::Backend::IsModeSupported,
      [] { return Video::StartFrameLimiter(); },
      Video::StopFrameLimiter,
      Video::Backend::ApplyDisplayMode,
  };
}

// An entry is the screen's name, then " - manufacturer model" when that part is non-empty and
// differs from the name, then the size; a 1920x1080 primary screen ends with " (1920x1080,
// primary)".
QStringList VideoDriverDescriptions() {
  QStringList descriptions;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    // Checked before appending, so the list stops at exactly 16 entries.
    if (descriptions.size() == kMaxDrivers) break;
    QString text = screen->name();
    // Trimmed so a screen that reports neither manufacturer nor model gives an empty string and
    // the model part is left off, rather than " ".
    const QString model = (screen->manufacturer() + " " + screen->model()).trimmed();
    if (!model.isEmpty() && model != text) text += " - " + model;
    text += QString(" (%1x%2%3)")
                .arg(screen->size().width())
                .arg(screen->size().height())
                .arg(screen == primary ? ", primary" : "");
    descriptions << text;
  }
  return descriptions;
}

VideoSettingsDialog::VideoSettingsDialog(QWidget* parent, const VideoActions& actions)
    : QDialog(parent), actions_(actions) {
  setWindowTitle("Video Settings");
  auto* layout = new QVBoxLayout(this);
  auto* output = new QGroupBox("2D Output", this);
  auto* outputLayout = new QVBoxLayout(output);

  windowed_ = Named(new QRadioButton("Windowed", output), 1099);
  resizable_ = Named(new QCheckBox("Resizeable", output), 1132);
  fullScreen_ = Named(new QRadioButton("Full screen (DirectDraw)", output), 1101);
  driver_ = Named(new QComboBox(output), 1102);
  driver_->setMinimumWidth(260);
  auto* driverLabel = new QLabel("Driver:", output);
  driverLabel->setBuddy(driver_);
  render640_ = Named(new QCheckBox("Render 320x240 as 640x480", output), 1134);
  lockFrameRate_ = Named(new QCheckBox("Lock video refresh to 30 FPS", output), 1135);
  showFps_ = Named(new QCheckBox("Show FPS counter", output), 1136);

  // Each choice with what belongs to it indented below.
  auto indented = [](QWidget* first, QWidget* second = nullptr) {
    auto* row = new QHBoxLayout;
    // The 24-pixel spacing sets the dependent control under its choice; a second widget gets
    // stretch 1, so the driver list takes the row's spare width.
    row->addSpacing(24);
    row->addWidget(first);
    if (second != nullptr) row->addWidget(second, 1);
    return row;
  };
  outputLayout->addWidget(windowed_);
  outputLayout->addLayout(indented(resizable_));
  outputLayout->addWidget(fullScreen_);
  outputLayout->addLayout(indented(driverLabel, driver_));
  outputLayout->addSpacing(8);
  outputLayout->addWidget(render640_);
  outputLayout->addWidget(lockFrameRate_);
  outputLayout->addWidget(showFps_);
  layout->addWidget(output);

  auto* buttons = new QHBoxLayout;
  auto* ok = Named(new QPushButton("OK", this), 1);
  ok->setDefault(true);
  auto* cancel = Named(new QPushButton("Cancel", this), 2);
  // Keeps Cancel from taking the default role when it has focus, so Enter goes to OK.
  cancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The dialog closes only when Store succeeds; a refusal leaves it open for another try.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Store()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // One connection covers both choices: the two radio buttons share a parent and are
  // auto-exclusive, so checking either one toggles windowed_.
  connect(windowed_, &QRadioButton::toggled, this, [this] { FollowMode(); });

  // From the record.
  driver_->addItems(VideoDriverDescriptions());
  const uint32_t stored = settings.videoDriver;
  // A screen that has gone leaves the list without a choice; the stored
  // one stays until the user picks another.
  driver_->setCurrentIndex(
      stored < static_cast<uint32_t>(driver_->count()) ? static_cast<int>(stored) : -1);
  const bool windowed = Flag(settings.windowed);
  windowed_->setChecked(windowed);
  fullScreen_->setChecked(!windowed);
  resizable_->setChecked(Flag(settings.resizable));
  render640_->setChecked(Flag(settings.render320As640));
  lockFrameRate_->setChecked(Flag(settings.lockFrameRate));
  showFps_->setChecked(Flag(settings.showFps));
  // Needed because with full screen stored, windowed_ starts and stays unchecked, emits no toggled
  // signal, and would leave the controls in their default enabled state.
  FollowMode();
}

void VideoSettingsDialog::FollowMode() {
  const bool windowed = windowed_->isChecked();
  resizable_->setEnabled(windowed);
  driver_->setEnabled(!windowed);
}

bool VideoSettingsDialog::Store() {
  // Checked before anything changes, so that a refusal followed by Cancel
  // leaves the settings as they were.
  if (fullScreen_->isChecked() && !render640_->isChecked()) {
    // Both depths must be supported; the first one missing picks its message. The check runs only
    // for full screen without the 640x480 box.
    if (!actions_.isModeSupported(320, 240, 16)) {
      UI().ShowMessage(kNo320x240At16, "", MessageOwner::MainWindow);
      return false;
    }
    if (!actions_.isModeSupported(320, 240, 32)) {
      UI().ShowMessage(kNo320x240At32, "", MessageOwner::MainWindow);
      return false;
    }
  }

  SetFlag(settings.windowed, windowed_->isChecked());
  SetFlag(settings.resizable, resizable_->isChecked());
  SetFlag(settings.render320As640, render640_->isChecked());
  SetFlag(settings.showFps, showFps_->isChecked());
  // The limiter starts or stops only when the box changed.
  const bool lock = lockFrameRate_->isChecked();
  // Read from the record before the write further down, so it still holds the state from before
  // this OK.
  const bool wasLocked = Flag(settings.lockFrameRate);
  bool locked = lock;
  // Checked box, record off and a limiter that fails to start: the record is stored off. Checked
  // and already locked: no start is asked for.
  if (lock && !wasLocked && !actions_.startFrameLimiter()) {
    // No thread for it: the box would be a promise nobody keeps.
    UI().ShowMessage("Unable to start the frame limiter.", "", MessageOwner::MainWindow);
    locked = false;
  } else if (!lock && wasLocked) {
    actions_.stopFrameLimiter();
  }
  SetFlag(settings.lockFrameRate, locked);
  // An index of -1 leaves the stored driver as it was.
  if (driver_->currentIndex() >= 0)
    settings.videoDriver = static_cast<uint32_t>(driver_->currentIndex());

  // A game's picture takes the new mode at once; before one is up the
  // start-up picture keeps its window.
  if (Video::display.depth.load() != 8) actions_.applyDisplayMode();
  // Saved even after the limiter refusal, so the record holds the box unchecked.
  Settings::SaveSettings();
  return true;
}

}  // namespace Shell
