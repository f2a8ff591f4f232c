// How the machine reaches the user (the user-interface part of the host,
// core/host.h). The machine libraries never see a window toolkit: they show
// messages, post menu commands, set menu states, the window title and the
// ROM-loading progress windows through this port. The desktop shell
// implements it with Qt; HeadlessUserInterface writes to stderr and records
// what it showed.
//
// Calls may come from any thread. Implementations never block the caller on
// the window thread: a message raised on the emulation or RSP thread is
// shown later, on the window thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

enum class MessageOwner { None, MainWindow };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageOwner owner) = 0;
  // Queues a menu command (40029 "Refresh Debugger Windows" and friends) for
  // the main window.
  virtual void PostCommand(int commandId) = 0;
  virtual void EnableMenuItem(int commandId, bool enabled) = 0;
  virtual void CheckMenuItem(int commandId, bool checked) = 0;
  virtual void SetWindowTitle(const std::string& title) = 0;

  // The modeless "One Moment..." window shown while memory is prepared.
  virtual void ShowWaitWindow(const std::string& title, const std::string& text) = 0;
  virtual void CloseWaitWindow() = 0;
  // The modeless progress window of a ROM load: a bar from 0 to maximum, a
  // line of text and a percentage text.
  virtual void OpenProgressWindow(const std::string& title, const std::string& text,
                                  int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void SetProgressPercent(int percent) = 0;
  virtual void CloseProgressWindow() = 0;
  // Handles at most one pending window event so the window stays live
  // during long work on the window thread.
  virtual void ProcessOneEvent() = 0;
  // The open-file dialog for a ROM image; false when the user cancels.
  virtual bool ChooseRomFile(std::string* path) = 0;
};

// Writes each message to stderr as "caption: text" (or "text") and keeps a
// record of everything for tests. Never blocks on anything but its own lock.
class HeadlessUserInterface : public UserInterface {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MessageOwner owner;
  };

  explicit HeadlessUserInterface(bool echoToStderr = true) : echo_(echoToStderr) {}

  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageOwner owner) override;
  void PostCommand(int) override {}
  void EnableMenuItem(int commandId, bool enabled) override;
  void CheckMenuItem(int commandId, bool checked) override;
  void SetWindowTitle(const std::string& title) override;
  void ShowWaitWindow(const std::string& title, const std::string& text) override;
  void CloseWaitWindow() override;
  void OpenProgressWindow(const std::string& title, const std::string& text, int maximum) override;
  void StepProgress() override;
  void SetProgressPercent(int percent) override;
  void CloseProgressWindow() override;
  void ProcessOneEvent() override {}
  bool ChooseRomFile(std::string*) override { return false; }

  // Snapshots for tests.
  std::vector<Message> Messages();
  std::string WindowTitle();
  // Menu state as last set: -1 never touched, 0 off, 1 on.
  int MenuEnabled(int commandId);
  int MenuChecked(int commandId);
  // Everything the progress windows showed, one entry per call, e.g.
  // "wait:One Moment...|Preparing ROM memory map...", "progress:...", "step",
  // "percent:50", "close-progress".
  std::vector<std::string> ProgressLog();
  void Clear();

 private:
  std::mutex mutex_;
  bool echo_;
  std::vector<Message> messages_;
  std::vector<std::pair<int, bool>> enabled_;
  std::vector<std::pair<int, bool>> checked_;
  std::vector<std::string> progress_;
  std::string title_;
};
