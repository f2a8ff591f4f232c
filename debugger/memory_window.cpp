// "Memory": a hex and character dump that follows the address box, the
// memory search with its progress window, and the watchpoints.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/run_control.h"
#include "debugger/dialogs.h"
#include "debugger/listing.h"
#include "debugger/listing_view.h"
#include "debugger/search.h"
#include "debugger/state.h"
#include "debugger/windows.h"

namespace Debugger {

namespace {

// The search's modeless progress window: a line of text over a bar, as a
// ROM load shows.
class SearchProgressWindow : public SearchProgress {
 public:
  explicit SearchProgressWindow(QWidget* owner) : owner_(owner) {}
  // Closing in the destructor removes the dialog when the object on Search's stack goes out of
  // scope.
  ~SearchProgressWindow() override { Close(); }

  // Close comes first because SearchMemory opens one window per range searched; without it, each
  // Open would leave the earlier dialog behind.
  void Open(int blocks) override {
    Close();
    window_ = new QDialog(owner_);
    window_->setObjectName("Searching Memory");
    window_->setWindowTitle("Searching Memory");
    auto* layout = new QVBoxLayout(window_);
    text_ = new QLabel(window_);
    text_->setObjectName("text");
    bar_ = new QProgressBar(window_);
    // The bar counts blocks: every Block call adds one, so it is full after the last block.
    bar_->setRange(0, blocks);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    window_->setMinimumWidth(320);
    window_->show();
  }
  void Block(uint32_t address) override {
    // Before Open or after Close there is no window, and the call does nothing.
    if (window_ == nullptr) return;
    // For example, the block at 0x4000 reads "Searching Memory [00004000]...".
    text_->setText(QString::asprintf("Searching Memory [%08X]...", address));
    bar_->setValue(bar_->value() + 1);
  }
  void Close() override {
    // The QPointer becomes null if the dialog was already deleted along with its owner, and
    // deleting null does nothing. The label and bar are children of the dialog and go with it.
    delete window_.data();
    window_ = nullptr;
  }

 private:
  QWidget* owner_;
  QPointer<QDialog> window_;
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

}  // namespace

MemoryWindow::MemoryWindow(QWidget* owner)
    : QDialog(owner), address_(new QLineEdit(this)), lines_(new QListWidget(this)) {
  setObjectName("Memory");
  setWindowTitle("Memory");
  setModal(false);
  address_->setObjectName("address");
  address_->setMaxLength(8);
  address_->setFont(FixedFont());
  // textEdited fires only on the user's typing, not on setText, so RefreshMemory writing the box
  // does not call back into AddressEdited.
  connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) { AddressEdited(text); });
  lines_->setObjectName("memory");
  lines_->setFont(FixedFont());
  lines_->setSelectionMode(QAbstractItemView::NoSelection);
  lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The kMemoryLines rows are created once here; RefreshMemory sets their text by index.
  for (int i = 0; i < kMemoryLines; ++i) lines_->addItem("");
  const QFontMetrics metrics(lines_->font());
  // Sized for 84 wide glyphs across and 11 rows of font height plus 2, plus the frame edges and a
  // small margin.
  lines_->setFixedSize(metrics.horizontalAdvance(QString(84, 'M')),
                       kMemoryLines * (metrics.height() + 2) + 2 * lines_->frameWidth() + 4);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  top->addWidget(new QLabel("Address:", this));
  top->addWidget(address_);
  top->addStretch(1);
  AddButton(this, top, "Search", [this] { Search(); });
  AddButton(this, top, "Watch...", [this] { EditWatchpoints(this); });
  // Close and Escape both post CloseDebugger, which closes every debugger window rather than only
  // this one.
  AddButton(this, top, "Close", [] { UI().PostCommand(Command::CloseDebugger); });
  layout->addWidget(lines_);
}

void MemoryWindow::reject() { UI().PostCommand(Command::CloseDebugger); }

void MemoryWindow::AddressEdited(const QString& text) {
  // The flag stays set for the whole refresh, so the box keeps exactly what the user typed.
  state.editingAddress = true;
  uint32_t address = 0;
  // Half-typed or mistyped text leaves the window where it is.
  if (ParseHex(text, &address)) state.memoryAddress = address;
  RefreshMemory();
  state.editingAddress = false;
}

void MemoryWindow::RefreshMemory() {
  // For example, memoryAddress 0x80000000 is shown as "80000000".
  if (!state.editingAddress) address_->setText(QString::asprintf("%08X", state.memoryAddress));
  // Without a ROM the rows keep their previous text.
  if (!shell.romLoaded.load()) return;
  std::vector<std::string> lines;
  Machine::RunWhileParked([&lines] {
    for (int i = 0; i < kMemoryLines; ++i) {
      // Row i starts 16 bytes after row i-1, and the sum wraps in 32 bits: from 0x80000000, the
      // rows start at 0x80000000 through 0x800000A0.
      lines.push_back(MemoryLine(state.memoryAddress + 16 * static_cast<uint32_t>(i)));
    }
  });
  for (int i = 0; i < kMemoryLines; ++i) lines_->item(i)->setText(QString::fromStdString(lines[i]));
}

void MemoryWindow::Search() {
  // A cancelled prompt returns no value, and nothing is searched.
  const std::optional<uint32_t> value = AskSearchValue(this);
  if (!value) return;
  SearchProgressWindow progress(this);
  // On a match SearchMemory moves state.memoryAddress, and the refresh then shows the dump from
  // there.
  SearchMemory(*value, progress);
  RefreshMemory();
}

}  // namespace Debugger
