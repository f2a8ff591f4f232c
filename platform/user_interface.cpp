/*
 * Records every HeadlessUserInterface call under one mutex, so a test thread can read consistent
 * copies while other threads call in. Menu states are kept as append-only histories, and
 * progress-window calls become tagged strings in one ordered log.
 */
#include "platform/user_interface.h"

#include <cstdio>

namespace {

// Walks from the newest entry, so the last call wins: EnableMenuItem(5, true) then
// EnableMenuItem(5, false) gives 0; an id never set gives -1.
int Lookup(const std::vector<std::pair<int, bool>>& states, int id) {
  for (auto it = states.rbegin(); it != states.rend(); ++it) {
    if (it->first == id) return it->second ? 1 : 0;
  }
  return -1;
}

}  // namespace

void HeadlessUserInterface::ShowMessage(const std::string& text, const std::string& caption,
                                        MessageOwner owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded even with echo off, so tests can inspect messages without any output.
  messages_.push_back({text, caption, owner});
  if (!echo_) return;
  // Printing under the lock keeps echoed lines in the same order as messages_.
  if (caption.empty()) {
    std::fprintf(stderr, "%s\n", text.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
}

void HeadlessUserInterface::EnableMenuItem(int commandId, bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Appended rather than overwritten; only Clear removes entries.
  enabled_.emplace_back(commandId, enabled);
}

void HeadlessUserInterface::CheckMenuItem(int commandId, bool checked) {
  std::lock_guard<std::mutex> lock(mutex_);
  checked_.emplace_back(commandId, checked);
}

void HeadlessUserInterface::SetWindowTitle(const std::string& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  title_ = title;
}

void HeadlessUserInterface::ShowWaitWindow(const std::string& title, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Fields are joined with '|' in argument order: ShowWaitWindow("One Moment...", "Preparing")
  // logs "wait:One Moment...|Preparing".
  progress_.push_back("wait:" + title + "|" + text);
}

void HeadlessUserInterface::CloseWaitWindow() {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.push_back("close-wait");
}

void HeadlessUserInterface::OpenProgressWindow(const std::string& title, const std::string& text,
                                               int maximum) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A maximum of 100 adds "|100" as the last field.
  progress_.push_back("progress:" + title + "|" + text + "|" + std::to_string(maximum));
}

void HeadlessUserInterface::StepProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.push_back("step");
}

void HeadlessUserInterface::SetProgressPercent(int percent) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.push_back("percent:" + std::to_string(percent));
}

void HeadlessUserInterface::CloseProgressWindow() {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.push_back("close-progress");
}

std::vector<HeadlessUserInterface::Message> HeadlessUserInterface::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returned by value, a copy taken under the lock.
  return messages_;
}

std::string HeadlessUserInterface::WindowTitle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return title_;
}

int HeadlessUserInterface::MenuEnabled(int commandId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(enabled_, commandId);
}

int HeadlessUserInterface::MenuChecked(int commandId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(checked_, commandId);
}

std::vector<std::string> HeadlessUserInterface::ProgressLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

// Afterwards MenuEnabled and MenuChecked return -1 for every id and the title is empty.
void HeadlessUserInterface::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  enabled_.clear();
  checked_.clear();
  progress_.clear();
  title_.clear();
}
