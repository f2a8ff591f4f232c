/*
 * Implements the UserInterface port over MainWindow. Every call that touches widgets goes through
 * OnWindowThread, which hands the work to RunOnUiThread guarded by a QPointer, so work that
 * arrives after the interface is destroyed is dropped. Messages are recorded under mutex_ for
 * Messages(), then either shown as a modal box or written to stderr. The wait and progress windows
 * live in QPointers that reset to null when the dialogs are deleted. Reopening a window replaces
 * the old one, and closing deletes it.
 */
#include "shell/qt_user_interface.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "platform/qt/ui_thread.h"
#include "shell/main_window.h"
#include "shell/rom_dialogs.h"

namespace Shell {

QtUserInterface::QtUserInterface(MainWindow* window) : window_(window) {}

// Deletes any load window still open. Deleting the null data() of an empty QPointer does nothing.
QtUserInterface::~QtUserInterface() {
  delete wait_.data();
  delete progress_.data();
}

template <typename Fn>
void QtUserInterface::OnWindowThread(Fn fn) {
  // The interface may be gone by the time queued work arrives.
  RunOnUiThread([self = QPointer<QtUserInterface>(this), fn = std::move(fn)] {
    // self is null once the interface has been destroyed, and fn would then touch freed members.
    if (self != nullptr) fn();
  });
}

void QtUserInterface::Show(const std::string& text, const std::string& caption,
                           MessageOwner owner) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded whether or not a box follows, so Messages() lists every message shown or printed.
    messages_.push_back({text, caption, owner});
  }
  if (!showBoxes_) {
    // Example: caption "Load State" with text "x" prints "Load State: x"; an empty caption prints
    // only the text.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return;
  }
  // MainWindow-owned boxes are parented to the window; any other owner gives a box with no parent.
  QMessageBox box(owner == MessageOwner::MainWindow ? window_ : nullptr);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void QtUserInterface::ShowMessage(const std::string& text, const std::string& caption,
                                  MessageOwner owner) {
  // Text and caption are copied into the lambda because the work may run after the caller's
  // strings are gone.
  OnWindowThread([this, text, caption, owner] { Show(text, caption, owner); });
}

std::vector<HeadlessUserInterface::Message> QtUserInterface::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void QtUserInterface::PostCommand(int commandId) {
  // Uses PostToUiThread, the call the Exit command uses to queue work behind the command in
  // progress, rather than OnWindowThread.
  PostToUiThread([self = QPointer<QtUserInterface>(this), commandId] {
    if (self != nullptr) self->window_->OnCommand(commandId);
  });
}

void QtUserInterface::EnableMenuItem(int commandId, bool enabled) {
  OnWindowThread([this, commandId, enabled] { window_->EnableItem(commandId, enabled); });
}

void QtUserInterface::CheckMenuItem(int commandId, bool checked) {
  OnWindowThread([this, commandId, checked] { window_->CheckItem(commandId, checked); });
}

void QtUserInterface::SetWindowTitle(const std::string& title) {
  OnWindowThread([this, title] { window_->setWindowTitle(QString::fromStdString(title)); });
}

void QtUserInterface::ShowWaitWindow(const std::string& title, const std::string& text) {
  OnWindowThread([this, title, text] {
    // A wait window that is already open is replaced, not stacked.
    delete wait_.data();
    wait_ = new QDialog(window_);
    wait_->setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(wait_);
    layout->addWidget(new QLabel(QString::fromStdString(text), wait_));
    wait_->show();
    // Paints at once, so the text is visible even when the caller goes on with long work without
    // handling events.
    wait_->repaint();
  });
}

void QtUserInterface::CloseWaitWindow() {
  OnWindowThread([this] { delete wait_.data(); });
}

void QtUserInterface::OpenProgressWindow(const std::string& title, const std::string& text,
                                         int maximum) {
  OnWindowThread([this, title, text, maximum] {
    // progressText_, progressBar_ and progressPercent_ are children of progress_ and are freed
    // with it. Later updates therefore test progress_ before using them.
    delete progress_.data();
    progress_ = new QDialog(window_);
    progress_->setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(progress_);
    progressText_ = new QLabel(QString::fromStdString(text), progress_);
    progressText_->setObjectName("text");
    progressBar_ = new QProgressBar(progress_);
    progressBar_->setRange(0, maximum);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressPercent_ = new QLabel("0%", progress_);
    progressPercent_->setObjectName("percent");
    progressPercent_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(progressText_);
    layout->addWidget(progressBar_);
    layout->addWidget(progressPercent_);
    progress_->setMinimumWidth(420);
    progress_->show();
  });
}

void QtUserInterface::StepProgress() {
  OnWindowThread([this] {
    // Clamped at the maximum. Example: with maximum 3, a fourth step leaves the bar at 3.
    if (progress_) progressBar_->setValue(std::min(progressBar_->value() + 1, progressBar_->maximum()));
  });
}

void QtUserInterface::SetProgressPercent(int percent) {
  OnWindowThread([this, percent] {
    if (progress_) progressPercent_->setText(QString("%1%").arg(percent));
  });
}

void QtUserInterface::CloseProgressWindow() {
  OnWindowThread([this] { delete progress_.data(); });
}

void QtUserInterface::ProcessOneEvent() {
  // Only what is pending now, with no waiting, so a long load stays short.
  if (OnUiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
}

bool QtUserInterface::ChooseRomFile(std::string* path) {
  return Shell::ChooseRomFile(window_, path);
}

}  // namespace Shell
