// The UserInterface port on Qt. Calls from the window thread act at once;
// calls from other threads are queued to the window thread and never wait
// for it (a message raised on the emulation thread is shown later, modally,
// on the window thread).
#pragma once

#include <QObject>
#include <QPointer>

#include <mutex>
#include <string>
#include <vector>

#include "platform/user_interface.h"

#include <QDialog>
class QLabel;
class QProgressBar;

namespace Shell {

class MainWindow;

class QtUserInterface : public QObject, public UserInterface {
 public:
  explicit QtUserInterface(MainWindow* window);
  ~QtUserInterface() override;

  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageOwner owner) override;
  void PostCommand(int commandId) override;
  void EnableMenuItem(int commandId, bool enabled) override;
  void CheckMenuItem(int commandId, bool checked) override;
  void SetWindowTitle(const std::string& title) override;
  void ShowWaitWindow(const std::string& title, const std::string& text) override;
  void CloseWaitWindow() override;
  void OpenProgressWindow(const std::string& title, const std::string& text,
                          int maximum) override;
  void StepProgress() override;
  void SetProgressPercent(int percent) override;
  void CloseProgressWindow() override;
  void ProcessOneEvent() override;
  bool ChooseRomFile(std::string* path) override;

  // Message boxes are modal; tests turn them off and read what would have
  // been shown instead.
  void SetShowMessageBoxes(bool show) { showBoxes_ = show; }
  std::vector<HeadlessUserInterface::Message> Messages();

  // The windows of a ROM load, while they are open (for tests).
  QDialog* WaitWindow() const { return wait_; }
  QDialog* ProgressWindow() const { return progress_; }

 private:
  // Runs fn on the window thread: now when called there, queued otherwise.
  template <typename Fn>
  void OnWindowThread(Fn fn);
  void Show(const std::string& text, const std::string& caption, MessageOwner owner);

  MainWindow* window_;
  bool showBoxes_ = true;
  std::mutex mutex_;
  std::vector<HeadlessUserInterface::Message> messages_;
  QPointer<QDialog> wait_;
  QPointer<QDialog> progress_;
  QLabel* progressText_ = nullptr;
  QLabel* progressPercent_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
};

}  // namespace Shell
