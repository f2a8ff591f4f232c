// The debugger's windows, modeless over the main window: "R4300i
// Debugger" (the CPU listing and its buttons), "R4300i Registers",
// "Memory" and "RSP Registers" (the RSP's listing, stepping and
// registers). The Debug menu's commands open, refresh and close them
// through Windows. Every refresh reads the machine while it is parked,
// and draws only while a ROM is loaded.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace Debugger {

class ListingView;
class RegisterPanel;
class Windows;

// --- code_window.cpp -------------------------------------------------------------

class CodeWindow : public QDialog {
 public:
  CodeWindow(Windows* windows, QWidget* owner);
  // RefreshListing: 29 lines from the listing's top (PC - 0x38 while it
  // follows PC), the PC's line selected and marked.
  void RefreshListing();
  ListingView* Listing() const { return listing_; }

 protected:
  void reject() override;  // the window's own close button: as "Close"

 private:
  void Jump();
  void ToggleBreakpointOnSelection();
  void Dump(bool binary);

  Windows* windows_;
  ListingView* listing_;
};

class RegistersWindow : public QDialog {
 public:
  RegistersWindow(QWidget* owner);
  void RefreshRegisters();
  RegisterPanel* Panel() const { return panel_; }

 protected:
  void reject() override;

 private:
  RegisterPanel* panel_;
};

// --- memory_window.cpp -----------------------------------------------------------

class MemoryWindow : public QDialog {
 public:
  MemoryWindow(QWidget* owner);
  // 11 lines of 16 bytes from the memory address; the address box is
  // rewritten unless the user is typing in it.
  void RefreshMemory();

 protected:
  void reject() override;

 private:
  void AddressEdited(const QString& text);
  void Search();

  QLineEdit* address_;
  QListWidget* lines_;
};

// --- rsp_window.cpp ---------------------------------------------------------------

class RspWindow : public QDialog {
 public:
  RspWindow(QWidget* owner);
  void RefreshRsp();
  ListingView* Listing() const { return listing_; }

 protected:
  void reject() override;

 private:
  ListingView* listing_;
  std::vector<RegisterPanel*> panels_;
  QCheckBox* hold_;
};

// --- windows.cpp --------------------------------------------------------------------

class Windows {
 public:
  explicit Windows(QWidget* owner);
  ~Windows();
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  // Creates the windows, places them at their stored positions, shows
  // them with the memory window at PC, and refreshes them all.
  void Open();
  // Lets an RSP task that the debugger holds go on with the machine, and
  // destroys the windows.
  void Close();
  bool IsOpen() const { return code_ != nullptr; }

  // RefreshDebugger: the listing follows PC again, and every window is
  // redrawn.
  void Refresh();
  void RefreshListing();
  void RefreshRegisters();
  void RefreshMemory();
  void RefreshRsp();

  // SaveDebuggerWindowPositions: the left and top of "R4300i Debugger",
  // "R4300i Registers" and "Memory" into the settings, which are saved.
  void SavePositions();
  // PlaceDebuggerWindows: the three at their stored positions (and the RSP
  // window beside the listing's).
  void Place();

  CodeWindow* Code() const { return code_; }
  RegistersWindow* Registers() const { return registers_; }
  MemoryWindow* Memory() const { return memory_; }
  RspWindow* Rsp() const { return rsp_; }

 private:
  void Destroy();

  QWidget* owner_;
  QPointer<CodeWindow> code_;
  QPointer<RegistersWindow> registers_;
  QPointer<MemoryWindow> memory_;
  QPointer<RspWindow> rsp_;
};

// The buttons' texts and the windows' titles: each control's object name
// is its text.
void AddButton(QWidget* window, class QBoxLayout* layout, const char* text,
               std::function<void()> clicked);

}  // namespace Debugger
