// The debugger's small modal dialogs: "Jump", "Dump code", "Memory
// Search", "Breakpoint on RegValue" and "Watchpoints". Their fields are
// named after their labels, so tests find them by their text.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace Debugger {

// How the dialogs are run: exec() unless a test installs its own runner,
// which fills the fields and answers in place of the user. Null restores
// exec().
using DialogRunner = int (*)(QDialog* dialog);
void SetDialogRunner(DialogRunner runner);
int RunDialog(QDialog* dialog);

// Up to eight hexadecimal digits (blanks around them allowed); false for
// anything else.
bool ParseHex(const QString& text, uint32_t* value);

// "Jump" ("Enter new PC:", filled in with pc): the address typed.
std::optional<uint32_t> AskJumpAddress(QWidget* parent, uint32_t pc);

struct DumpRequest {
  uint32_t start;
  uint32_t end;
  std::string path;
};
// "Dump code" ("Start PC:", "End PC:" filled in with pc, "Filename:" with
// "dump.txt", or "dump.bin" for a raw dump).
std::optional<DumpRequest> AskDump(QWidget* parent, uint32_t pc, bool binary);

// "Memory Search" ("Enter value:").
std::optional<uint32_t> AskSearchValue(QWidget* parent);

// "Breakpoint on RegValue": a general register ("Register:") and "Enter
// value:"; its "Clear" button takes the breakpoint away. Sets or clears
// the register breakpoint itself.
void EditRegisterBreakpoint(QWidget* parent);

// "Watchpoints": the list, and "Start:", "End:", "Read", "Write" with
// "Add" and "Remove".
void EditWatchpoints(QWidget* parent);

}  // namespace Debugger
