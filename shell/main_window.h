// The program's one top-level window: the console picture under the menu
// bar, and what the window does with paint, size, activation, close and
// every menu command.
#pragma once

#include <QHash>
#include <QMainWindow>

class QAction;

namespace Video::Backend {
class PictureWidget;
}

namespace Input {
class InputDevices;
}

namespace Shell {

class DebuggerPort;

class MainWindow : public QMainWindow {
 public:
  MainWindow();

  Video::Backend::PictureWidget* Picture() const { return picture_; }

  // A menu command by id, chosen or posted.
  void OnCommand(int commandId);

  void EnableItem(int commandId, bool enabled);
  void CheckItem(int commandId, bool checked);
  // The item of a command id (for tests), or null.
  QAction* Item(int commandId) const { return items_.value(commandId, nullptr); }

  // The devices the controller dialogs edit and capture from.
  void SetInputDevices(Input::InputDevices* devices) { devices_ = devices; }
  // The debugger's windows (none: its commands only keep their menu states).
  void SetDebugger(DebuggerPort* debugger) { debugger_ = debugger; }

  // Dialogs run by commands are modal; tests replace the runner to look at
  // them without blocking.
  using DialogRunner = void (*)(class QDialog* dialog);
  void SetDialogRunner(DialogRunner runner) { runDialog_ = runner; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Run(QDialog* dialog);
  void ResetCommand();
  void PauseCommand();
  // Save State..., Load State... (quick: F5/F7 with the image's slot 0).
  void StateCommand(bool save, bool quick);
  void Toggle(int commandId, bool (*flip)());
  void ConfigureController(int controller);
  // Options > Window Scale: takes effect at once and is stored in the
  // scale's own file.
  void ChooseWindowScale(int factor, bool integerScaling);
  void ShowWindowScale();
  void EnterDebugger();
  void CloseDebugger();

  Video::Backend::PictureWidget* picture_;
  QHash<int, QAction*> items_;
  DialogRunner runDialog_ = nullptr;
  Input::InputDevices* devices_ = nullptr;
  bool watchingScreen_ = false;
  DebuggerPort* debugger_ = nullptr;
};

}  // namespace Shell
