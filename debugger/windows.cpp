#include "debugger/windows.h"

#include <QScreen>

#include "core/flags.h"
#include "core/settings.h"
#include "debugger/control.h"
#include "debugger/state.h"

namespace Debugger {

Windows::Windows(QWidget* owner) : owner_(owner) {}

Windows::~Windows() { Destroy(); }

void Windows::Open() {
  if (IsOpen()) return;
  state.memoryAddress = ProgramCounter();
  code_ = new CodeWindow(this, owner_);
  registers_ = new RegistersWindow(owner_);
  memory_ = new MemoryWindow(owner_);
  rsp_ = new RspWindow(owner_);
  Place();
  for (QDialog* window : {static_cast<QDialog*>(code_), static_cast<QDialog*>(registers_),
                          static_cast<QDialog*>(memory_), static_cast<QDialog*>(rsp_)}) {
    window->show();
  }
  Refresh();
}

void Windows::Close() {
  // A task held at its start or stopped by the debugger would otherwise
  // wait for a debugger that is gone.
  const RspStatus rsp = ReadRspStatus();
  if (rsp.hasTask && !rsp.running) RspGo();
  Destroy();
}

void Windows::Destroy() {
  // Later, from the event loop: a window may be inside its own button's
  // handler (a search lets the window's events through, and so the close
  // command).
  for (QDialog* window : {static_cast<QDialog*>(code_), static_cast<QDialog*>(registers_),
                          static_cast<QDialog*>(memory_), static_cast<QDialog*>(rsp_)}) {
    if (window != nullptr) {
      window->hide();
      window->deleteLater();
    }
  }
  code_ = nullptr;
  registers_ = nullptr;
  memory_ = nullptr;
  rsp_ = nullptr;
}

void Windows::Refresh() {
  state.listingTop = 0;
  state.rspListingTop = 0;
  RefreshListing();
  RefreshRegisters();
  RefreshMemory();
  RefreshRsp();
}

void Windows::RefreshListing() {
  if (code_ != nullptr) code_->RefreshListing();
}

void Windows::RefreshRegisters() {
  if (registers_ != nullptr) registers_->RefreshRegisters();
}

void Windows::RefreshMemory() {
  if (memory_ != nullptr) memory_->RefreshMemory();
}

void Windows::RefreshRsp() {
  if (rsp_ != nullptr) rsp_->RefreshRsp();
}

void Windows::SavePositions() {
  if (!IsOpen()) return;
  Settings::SettingsRecord& s = Settings::settings;
  const auto store = [](int32_t (&position)[2], const QWidget* window) {
    position[0] = window->pos().x();
    position[1] = window->pos().y();
  };
  store(s.debuggerWindowPos, code_);
  store(s.registersWindowPos, registers_);
  store(s.memoryWindowPos, memory_);
  Settings::SaveSettings();
}

void Windows::Place() {
  if (!IsOpen()) return;
  const Settings::SettingsRecord& s = Settings::settings;
  code_->move(s.debuggerWindowPos[0], s.debuggerWindowPos[1]);
  registers_->move(s.registersWindowPos[0], s.registersWindowPos[1]);
  memory_->move(s.memoryWindowPos[0], s.memoryWindowPos[1]);
  // The RSP window has no place of its own in the settings: it opens to
  // the right of the listing, or below it where the screen ends.
  QPoint rsp(s.debuggerWindowPos[0] + code_->sizeHint().width() + 16, s.debuggerWindowPos[1]);
  if (const QScreen* screen = code_->screen()) {
    if (rsp.x() + rsp_->sizeHint().width() > screen->availableGeometry().right()) {
      rsp = QPoint(s.debuggerWindowPos[0], s.debuggerWindowPos[1] + code_->sizeHint().height() + 40);
    }
  }
  rsp_->move(rsp);
}

}  // namespace Debugger
