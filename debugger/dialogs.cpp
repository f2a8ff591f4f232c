/*
 * Builds the debugger's small modal dialogs; each one is owned by a unique_ptr and deleted when
 * its function returns, and its widgets go with it. Most use Frame for a form above OK and Cancel,
 * and every one is shown through RunDialog, so a runner installed with SetDialogRunner can fill it
 * in and answer it instead of exec(). Typed text goes through ParseHex, and HexField turns a bad
 * entry into a message on the main window and an empty result, so callers only have to return. The
 * register breakpoint and watchpoint editors apply their changes themselves through the control
 * functions, which reach the machine while it is parked.
 */
#include "debugger/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/host.h"
#include "cpu/disassembler.h"
#include "debugger/control.h"

namespace Debugger {

namespace {

// Null means the dialogs run with exec().
DialogRunner runner = nullptr;

// Eight uppercase digits with leading zeros: 0x400 shows as 00000400.
QString Hex(uint32_t value) { return QString::asprintf("%08X", value); }

QLineEdit* AddField(QFormLayout* form, QDialog* dialog, const char* label, const QString& text) {
  auto* field = new QLineEdit(text, dialog);
  field->setObjectName(label);
  form->addRow(label, field);
  return field;
}

// A dialog with a form and OK and Cancel below it.
QFormLayout* Frame(QDialog* dialog, const char* title) {
  dialog->setObjectName(title);
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  // OK and Cancel end the dialog through accept and reject, so RunDialog returns QDialog::Accepted
  // only for OK.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return form;
}

void SayNotHex(const QString& text) {
  const QString message = QString("\"%1\" is not a hexadecimal number.").arg(text);
  UI().ShowMessage(message.toStdString(), "", MessageOwner::MainWindow);
}

// The field's value, or a message and nothing.
std::optional<uint32_t> HexField(const QLineEdit* field) {
  uint32_t value = 0;
  if (!ParseHex(field->text(), &value)) {
    SayNotHex(field->text());
    return std::nullopt;
  }
  return value;
}

}  // namespace

void SetDialogRunner(DialogRunner newRunner) { runner = newRunner; }

int RunDialog(QDialog* dialog) { return runner != nullptr ? runner(dialog) : dialog->exec(); }

bool ParseHex(const QString& text, uint32_t* value) {
  // Blanks around the digits are dropped before counting, and more than eight digits are refused,
  // so the value always fits in 32 bits: " 1F " gives 31, while "123456789" or an empty text gives
  // false and leaves value untouched.
  const QString digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > 8) return false;
  bool ok = false;
  const uint32_t parsed = digits.toUInt(&ok, 16);
  if (!ok) return false;
  *value = parsed;
  return true;
}

std::optional<uint32_t> AskJumpAddress(QWidget* parent, uint32_t pc) {
  const auto dialog = std::make_unique<QDialog>(parent);
  QFormLayout* form = Frame(dialog.get(), "Jump");
  const QLineEdit* field = AddField(form, dialog.get(), "Enter new PC:", Hex(pc));
  // The text is parsed only after OK, so a bad address shows its message once the dialog is
  // already gone, and no address is returned.
  if (RunDialog(dialog.get()) != QDialog::Accepted) return std::nullopt;
  return HexField(field);
}

std::optional<DumpRequest> AskDump(QWidget* parent, uint32_t pc, bool binary) {
  const auto dialog = std::make_unique<QDialog>(parent);
  QFormLayout* form = Frame(dialog.get(), "Dump code");
  const QLineEdit* start = AddField(form, dialog.get(), "Start PC:", Hex(pc));
  const QLineEdit* end = AddField(form, dialog.get(), "End PC:", Hex(pc));
  const QLineEdit* file = AddField(form, dialog.get(), "Filename:", binary ? "dump.bin" : "dump.txt");
  if (RunDialog(dialog.get()) != QDialog::Accepted) return std::nullopt;
  // Start is checked before end, so a bad start gives one message and end is never read; the
  // filename is passed on as typed.
  const std::optional<uint32_t> first = HexField(start);
  if (!first) return std::nullopt;
  const std::optional<uint32_t> last = HexField(end);
  if (!last) return std::nullopt;
  return DumpRequest{*first, *last, file->text().toStdString()};
}

std::optional<uint32_t> AskSearchValue(QWidget* parent) {
  const auto dialog = std::make_unique<QDialog>(parent);
  QFormLayout* form = Frame(dialog.get(), "Memory Search");
  // The field starts empty, so OK without typing reports "" as not hexadecimal.
  const QLineEdit* field = AddField(form, dialog.get(), "Enter value:", "");
  if (RunDialog(dialog.get()) != QDialog::Accepted) return std::nullopt;
  return HexField(field);
}

void EditRegisterBreakpoint(QWidget* parent) {
  // A result code apart from Rejected (0) and Accepted (1); the Clear button ends the dialog with
  // it through done().
  constexpr int kCleared = 2;
  const auto dialog = std::make_unique<QDialog>(parent);
  QFormLayout* form = Frame(dialog.get(), "Breakpoint on RegValue");
  auto* reg = new QComboBox(dialog.get());
  reg->setObjectName("Register:");
  // Items follow the register numbers, so the combo box index is the register passed to
  // SetRegisterBreakpoint.
  for (int i = 0; i < 32; ++i) reg->addItem(R4300Disassembler::GprName(i));
  form->addRow("Register:", reg);
  const auto current = RegisterBreakpoint();
  QLineEdit* value = AddField(form, dialog.get(), "Enter value:", current ? Hex(current->value) : "");
  if (current) reg->setCurrentIndex(static_cast<int>(current->reg));
  auto* clear = new QPushButton("Clear", dialog.get());
  clear->setObjectName("Clear");
  // Clear is offered only when a register breakpoint exists.
  clear->setEnabled(current.has_value());
  QObject::connect(clear, &QPushButton::clicked, dialog.get(),
                   [d = dialog.get()] { d->done(kCleared); });
  form->addRow("", clear);
  // Cancel changes nothing, and OK with an unreadable value shows the message and keeps the old
  // breakpoint.
  const int answer = RunDialog(dialog.get());
  if (answer == kCleared) {
    ClearRegisterBreakpoint();
  } else if (answer == QDialog::Accepted) {
    if (const auto v = HexField(value)) {
      SetRegisterBreakpoint(static_cast<uint32_t>(reg->currentIndex()), *v);
    }
  }
}

void EditWatchpoints(QWidget* parent) {
  const auto dialog = std::make_unique<QDialog>(parent);
  QDialog* d = dialog.get();
  d->setObjectName("Watchpoints");
  d->setWindowTitle("Watchpoints");
  auto* layout = new QVBoxLayout(d);
  auto* list = new QListWidget(d);
  list->setObjectName("watchpoints");
  layout->addWidget(list);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  QLineEdit* start = AddField(form, d, "Start:", "");
  QLineEdit* end = AddField(form, d, "End:", "");
  auto* read = new QCheckBox("Read", d);
  read->setObjectName("Read");
  auto* write = new QCheckBox("Write", d);
  write->setObjectName("Write");
  // Write starts checked, so a start typed alone adds a write watch.
  write->setChecked(true);
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(read);
  kinds->addWidget(write);
  form->addRow("Stop on:", kinds);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  auto* add = new QPushButton("Add", d);
  auto* remove = new QPushButton("Remove", d);
  auto* close = new QPushButton("Close", d);
  for (QPushButton* b : {add, remove, close}) {
    b->setObjectName(b->text());
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }

  // Rebuilds the rows from the current watchpoints in their stored order, so row i is the one
  // RemoveWatchpoint(i) takes away; 0x80000000 to 0x80000003 with both kinds reads
  // "80000000-80000003 RW".
  const auto fill = [list] {
    list->clear();
    for (const Watchpoints::Watchpoint& w : WatchpointList()) {
      list->addItem(QString::asprintf("%08X-%08X %s%s", w.first, w.last,
                                      (w.access & Watchpoints::kRead) ? "R" : "",
                                      (w.access & Watchpoints::kWrite) ? "W" : ""));
    }
  };
  fill();
  // The widget pointers are captured by value; these handlers can only run while RunDialog below
  // keeps the dialog alive.
  QObject::connect(add, &QPushButton::clicked, d, [=] {
    const auto first = HexField(start);
    if (!first) return;
    // An empty end watches one word.
    uint32_t last = *first + 3;
    // With End left blank, a start of 0x80001000 watches 0x80001000 to 0x80001003; anything typed
    // in End must parse, or nothing is added.
    if (!end->text().trimmed().isEmpty()) {
      const auto typed = HexField(end);
      if (!typed) return;
      last = *typed;
    }
    const uint8_t access = (read->isChecked() ? Watchpoints::kRead : 0) |
                           (write->isChecked() ? Watchpoints::kWrite : 0);
    // When AddWatchpoint refuses the entry, the list is left as it was.
    if (!AddWatchpoint(*first, last, access)) {
      UI().ShowMessage("A watchpoint needs its start at or below its end and Read or Write.", "",
                       MessageOwner::MainWindow);
      return;
    }
    fill();
  });
  QObject::connect(remove, &QPushButton::clicked, d, [=] {
    const int row = list->currentRow();
    // With no row selected (-1), nothing is removed.
    if (row < 0) return;
    RemoveWatchpoint(static_cast<std::size_t>(row));
    fill();
  });
  // Close accepts, but the result goes unused: every change has already been applied as it was
  // made.
  QObject::connect(close, &QPushButton::clicked, d, &QDialog::accept);
  RunDialog(d);
}

}  // namespace Debugger
