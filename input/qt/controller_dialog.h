// The controller configuration dialog: shows what drives each control of
// one controller, takes a new input when a field is clicked, and will not
// close with OK while two mappings collide. It edits the settings record
// in place, so a running game plays with the new mapping at once; OK
// stores the record, Cancel puts the controllers back as they were.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "input/capture.h"
#include "input/devices.h"
#include "core/settings.h"

class QCheckBox;
class QLineEdit;

namespace Input::Gui {

class InputEventFilter;

// How the dialog waits and tells the user things. The defaults use Qt
// timers and modal message boxes; tests step the waits by hand and read
// the messages.
struct DialogServices {
  // Calls then after about `milliseconds`, on the window thread.
  std::function<void(int milliseconds, std::function<void()> then)> after;
  // A modal message box over owner with an OK button; caption "" for none.
  std::function<void(QWidget* owner, const QString& caption, const QString& text)> message;
};

// Control identifiers, which are also the widgets' object names.
namespace DialogId {
inline constexpr int Enabled = 1109;
inline constexpr int FirstControl = 1111;  // controls 0-13: 1111-1124
inline constexpr int Analog = 1125;
inline constexpr int AllowToggle = 1129;
inline constexpr int Toggle = 1130;
inline constexpr int Ok = 1131;
inline constexpr int Cancel = 2;
}  // namespace DialogId

class ControllerDialog : public QDialog {
 public:
  // controller: 0-3. The owner of the message boxes and the capture box is
  // parent when there is one.
  ControllerDialog(InputDevices& devices, int controller, QWidget* parent = nullptr,
                   DialogServices services = {});
  ~ControllerDialog() override;

  int Controller() const { return controller_; }
  bool Capturing() const { return capturing_; }
  // The "Waiting for input from device..." box while a capture waits for
  // input, else null.
  QWidget* CaptureBox() const { return box_; }

  void accept() override;  // OK: check, store, close
  void reject() override;  // Cancel, Escape, the close button

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* Owner() const;
  Settings::ControllerSettings& Record() const;
  void ShowRecord();
  void ApplyEnableRules();
  void StartCapture(int fieldId);
  void BeginCapture(int generation);
  void PollCapture(int generation);
  void FinishCapture(const CaptureStep& step);
  void AbortCapture();

  InputDevices& devices_;
  int controller_;
  DialogServices services_;
  // The controllers as they were when the dialog opened, for Cancel.
  Settings::ControllerSettings saved_[4];

  QCheckBox* enabled_ = nullptr;
  QCheckBox* allowToggle_ = nullptr;
  QLineEdit* fields_[14] = {};
  QLineEdit* analog_ = nullptr;
  QLineEdit* toggle_ = nullptr;

  bool capturing_ = false;
  int captureField_ = 0;
  int generation_ = 0;  // pending waits of an abandoned capture see a newer one
  QWidget* box_ = nullptr;
  InputEventFilter* boxFilter_ = nullptr;
  std::unique_ptr<CaptureSession> session_;
};

// Runs the dialog for controller n (0-3) modally over parent and returns
// when it is closed (QDialog::Accepted after OK). The game keeps running.
int RunControllerDialog(InputDevices& devices, int controller, QWidget* parent);

}  // namespace Input::Gui
