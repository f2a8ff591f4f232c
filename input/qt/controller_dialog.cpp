/*
 * Builds the dialog for one controller and drives input capture. A click on a field starts a
 * capture: an optional modal help message, a settle delay, then a WaitingBox with an
 * InputEventFilter and a CaptureSession polled on timers until it reports done, after which the
 * taken kind and code go straight into the shared settings record. Every delayed step carries the
 * generation it was scheduled with, and AbortCapture bumps generation_, so callbacks of an
 * abandoned capture return without effect. OK runs FindConflict over all four records before
 * saving; Cancel writes back the copy taken at construction.
 */
#include "input/qt/controller_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "input/mapping.h"
#include "input/qt/input_event_filter.h"

namespace Input::Gui {

namespace {

// Field labels, in control order.
constexpr const char* kFieldLabels[14] = {"A",       "B",      "Z",       "L",      "R",
                                          "Start",   "C Up",   "C Left",  "C Right", "C Down",
                                          "D Up",    "D Left", "D Right", "D Down"};

// "Waiting for input from device...": it has no buttons and cannot be
// closed; only the capture ends it. (Escape is an input to capture.)
class WaitingBox : public QWidget {
 public:
  explicit WaitingBox(QWidget* owner) : QWidget(owner, Qt::Dialog) {
    setObjectName("Controller Config");
    setWindowTitle("Controller Config");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("Waiting for input from device...", this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    setFixedSize(257, 124);
  }

 protected:
  // Ignoring the close request keeps the box up; only FinishCapture or AbortCapture deletes it.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

QLineEdit* MakeField(QWidget* parent, int id, QObject* filter) {
  auto* field = new QLineEdit(parent);
  // The numeric id as object name is what eventFilter parses back with toInt to learn which field
  // took focus.
  field->setObjectName(QString::number(id));
  field->setReadOnly(true);
  // Only a click starts a capture; Tab passing by must not.
  field->setFocusPolicy(Qt::ClickFocus);
  field->installEventFilter(filter);
  return field;
}

QString Name(uint8_t kind, uint8_t code) { return QString::fromStdString(InputName(kind, code)); }

}  // namespace

ControllerDialog::ControllerDialog(InputDevices& devices, int controller, QWidget* parent,
                                   DialogServices services)
    : QDialog(parent), devices_(devices), controller_(controller & 3), services_(std::move(services)) {
  // Defaults fill only the services the caller left empty, so a test may replace either one alone.
  if (!services_.after) {
    services_.after = [this](int milliseconds, std::function<void()> then) {
      // With this dialog as the timer's context, Qt drops the call if the dialog is destroyed
      // before it fires.
      QTimer::singleShot(milliseconds, this, std::move(then));
    };
  }
  if (!services_.message) {
    services_.message = [](QWidget* owner, const QString& caption, const QString& text) {
      QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
      box.exec();
    };
  }
  // Taken before any edit, so Cancel can restore the record as it was at opening.
  ReadControllerRecords(saved_);

  setObjectName("Controller Configuration");
  setWindowTitle("Controller Configuration");
  setMinimumSize(411, 445);

  enabled_ = new QCheckBox(QString("Controller %1").arg(controller_ + 1), this);
  enabled_->setObjectName(QString::number(DialogId::Enabled));

  auto* buttons = new QGroupBox("Buttons", this);
  auto* buttonGrid = new QGridLayout(buttons);
  auto* dpad = new QGroupBox("D-Pad and Analog Stick", this);
  auto* dpadGrid = new QGridLayout(dpad);
  for (int i = 0; i < 14; ++i) {
    QWidget* group = i < 10 ? buttons : dpad;
    QGridLayout* grid = i < 10 ? buttonGrid : dpadGrid;
    // Controls 0-5 fill column 0 of Buttons, 6-9 column 2 of Buttons at rows 0-3, and 10-13 column
    // 0 of the D-pad group; e.g. i = 7 (C Left) goes to row 1, column 2, with its field in column
    // 3.
    const int row = i < 6 ? i : (i < 10 ? i - 6 : i - 10);
    const int column = i < 6 ? 0 : (i < 10 ? 2 : 0);
    fields_[i] = MakeField(group, DialogId::FirstControl + i, this);
    grid->addWidget(new QLabel(kFieldLabels[i], group), row, column);
    grid->addWidget(fields_[i], row, column + 1);
  }
  analog_ = MakeField(dpad, DialogId::Analog, this);
  dpadGrid->addWidget(new QLabel("Analog", dpad), 0, 2);
  dpadGrid->addWidget(analog_, 0, 3);
  allowToggle_ = new QCheckBox("Allow D-Pad/Analog Toggle", dpad);
  allowToggle_->setObjectName(QString::number(DialogId::AllowToggle));
  dpadGrid->addWidget(allowToggle_, 1, 2, 1, 2);
  toggle_ = MakeField(dpad, DialogId::Toggle, this);
  dpadGrid->addWidget(new QLabel("Toggle", dpad), 2, 2);
  dpadGrid->addWidget(toggle_, 2, 3);

  auto* help = new QLabel(
      "To configure controller emulation, click in the box you want to change, then\n"
      "follow the directions in subsequent dialog boxes.  Please read MORVAN.DOC\n"
      "for more information on the D-Pad/Analog toggle!",
      this);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName(QString::number(DialogId::Ok));
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName(QString::number(DialogId::Cancel));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(enabled_);
  layout->addWidget(buttons);
  layout->addWidget(dpad);
  layout->addWidget(help);
  layout->addLayout(row);

  connect(ok, &QPushButton::clicked, this, &ControllerDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &ControllerDialog::reject);
  // The byte is stored before ApplyEnableRules because that method reads the state back from the
  // record, not from the checkbox.
  connect(enabled_, &QCheckBox::clicked, this, [this](bool checked) {
    StoreRecordByte(Record().enabled, checked ? 1 : 0);
    ApplyEnableRules();
  });
  connect(allowToggle_, &QCheckBox::clicked, this, [this](bool checked) {
    StoreRecordByte(Record().allowToggle, checked ? 1 : 0);
    ApplyEnableRules();
  });

  ShowRecord();
  ApplyEnableRules();
  enabled_->setFocus();
}

ControllerDialog::~ControllerDialog() { AbortCapture(); }

QWidget* ControllerDialog::Owner() const {
  return parentWidget() != nullptr ? parentWidget() : const_cast<ControllerDialog*>(this);
}

Settings::ControllerSettings& ControllerDialog::Record() const {
  return Settings::settings.controllers[controller_];
}

void ControllerDialog::ShowRecord() {
  const Settings::ControllerSettings record = ReadControllerRecord(controller_);
  for (int i = 0; i < 14; ++i) fields_[i]->setText(Name(record.kind[i], record.code[i]));
  // The analog input has no code, so 0 is passed and the kind alone picks the name.
  analog_->setText(Name(record.stickKind, 0));
  toggle_->setText(Name(record.toggleKind, record.toggleCode));
  enabled_->setChecked(record.enabled != 0);
  allowToggle_->setChecked(record.allowToggle != 0);
}

void ControllerDialog::ApplyEnableRules() {
  const Settings::ControllerSettings record = ReadControllerRecord(controller_);
  const bool on = record.enabled != 0;
  const bool toggle = record.allowToggle != 0;
  for (QLineEdit* field : fields_) field->setEnabled(on);
  allowToggle_->setEnabled(on);
  // With the toggle the D-pad is the stick, so there is no analog input.
  toggle_->setEnabled(on && toggle);
  analog_->setEnabled(on && !toggle);
}

bool ControllerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus coming back with the window (after the capture box or a
    // message) is not a click.
    const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
                        reason == Qt::OtherFocusReason;
    bool ok = false;
    // A name that does not parse as an integer leaves ok false, and nothing starts.
    const int id = watched->objectName().toInt(&ok);
    if (byUser && ok) StartCapture(id);
  }
  return QDialog::eventFilter(watched, event);
}

void ControllerDialog::StartCapture(int fieldId) {
  // A second click during a capture is ignored; capturing_ stays set through the help message and
  // the settle wait until FinishCapture or AbortCapture.
  if (capturing_) return;
  capturing_ = true;
  captureField_ = fieldId;
  const CaptureType type = fieldId == DialogId::Analog ? CaptureType::Analog : CaptureType::Digital;
  // The message is modal, so the settle wait is only scheduled after the user closes it.
  if (TakeCaptureHelpTurn(type)) {
    services_.message(Owner(), kCaptureHelpCaption, CaptureHelpText(type));
  }
  const int generation = ++generation_;
  services_.after(kCaptureSettleMilliseconds, [this, generation] { BeginCapture(generation); });
}

void ControllerDialog::BeginCapture(int generation) {
  // capturing_ is checked too, in case the capture ended while the settle wait was pending.
  if (generation != generation_ || !capturing_) return;
  const CaptureType type =
      captureField_ == DialogId::Analog ? CaptureType::Analog : CaptureType::Digital;
  box_ = new WaitingBox(Owner());
  boxFilter_ = new InputEventFilter(devices_, box_);
  box_->show();
  box_->raise();
  box_->activateWindow();
  session_ = std::make_unique<CaptureSession>(devices_, type);
  session_->Begin(boxFilter_);
  services_.after(kCapturePollMilliseconds, [this, generation] { PollCapture(generation); });
}

void ControllerDialog::PollCapture(int generation) {
  // session_ is null once the capture has finished or been aborted, which also stops a stale poll.
  if (generation != generation_ || !session_) return;
  const CaptureStep step = session_->Poll();
  if (!step.done) {
    services_.after(kCapturePollMilliseconds, [this, generation] { PollCapture(generation); });
    return;
  }
  FinishCapture(step);
}

void ControllerDialog::FinishCapture(const CaptureStep& step) {
  session_.reset();
  if (step.refused) services_.message(Owner(), QString(), kRefusedKeyText);
  if (step.taken) {
    // Written byte by byte into the live record, so a running game plays with the new mapping at
    // once; a step that took nothing leaves the record unchanged.
    Settings::ControllerSettings& record = Record();
    if (captureField_ == DialogId::Analog) {
      StoreRecordByte(record.stickKind, step.kind);
    } else if (captureField_ == DialogId::Toggle) {
      StoreRecordByte(record.toggleKind, step.kind);
      StoreRecordByte(record.toggleCode, step.code);
    } else {
      // Field ids run from FirstControl to FirstControl + 13; e.g. id 1118 gives control 7, C
      // Left.
      const int control = captureField_ - DialogId::FirstControl;
      StoreRecordByte(record.kind[control], step.kind);
      StoreRecordByte(record.code[control], step.code);
    }
  }
  ShowRecord();
  delete box_;
  box_ = nullptr;
  boxFilter_ = nullptr;
  capturing_ = false;
  // So that a click on the same field starts the next capture.
  setFocus(Qt::OtherFocusReason);
}

void ControllerDialog::AbortCapture() {
  // Bumping the generation makes any after() callback already scheduled, for BeginCapture or
  // PollCapture, return at once.
  ++generation_;
  session_.reset();
  delete box_;
  box_ = nullptr;
  boxFilter_ = nullptr;
  capturing_ = false;
}

void ControllerDialog::accept() {
  // A capture in progress is dropped first, so its box is gone and its result is never stored
  // after the check.
  AbortCapture();
  Records records;
  ReadControllerRecords(records);
  if (const std::optional<std::string> conflict = FindConflict(records)) {
    services_.message(Owner(), QString(), QString::fromStdString(*conflict));
    // Returning without QDialog::accept keeps the dialog open for the user to correct the
    // conflict.
    return;
  }
  if (!Settings::SaveSettings()) {
    // The new mapping holds for this run all the same.
    services_.message(Owner(), QString(),
                      QString("The controller settings could not be saved to %1.")
                          .arg(QString::fromStdString(Settings::SettingsPath())));
  }
  QDialog::accept();
}

void ControllerDialog::reject() {
  AbortCapture();
  StoreControllerRecord(controller_, saved_[controller_]);
  QDialog::reject();
}

int RunControllerDialog(InputDevices& devices, int controller, QWidget* parent) {
  ControllerDialog dialog(devices, controller, parent);
  return dialog.exec();
}

}  // namespace Input::Gui
