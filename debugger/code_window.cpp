// "R4300i Debugger" and "R4300i Registers".
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/run_control.h"
#include "cpu/cpu_state.h"
#include "debugger/control.h"
#include "debugger/dialogs.h"
#include "debugger/dump.h"
#include "debugger/listing.h"
#include "debugger/listing_view.h"
#include "debugger/register_panel.h"
#include "debugger/state.h"
#include "debugger/windows.h"

namespace Debugger {

// Adds a push button whose object name is its own label, so it can be found by its text; the click
// handler is connected with window as context, so the connection ends when the window is
// destroyed.
void AddButton(QWidget* window, QBoxLayout* layout, const char* text,
               std::function<void()> clicked) {
  auto* button = new QPushButton(text, window);
  button->setObjectName(text);
  // Without this, a focused button in the dialog would become its default button and Enter would
  // press it.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, window, std::move(clicked));
  layout->addWidget(button);
}

namespace {

// Every "Close" asks the main window to close the debugger, after the
// button's own click has ended.
void PostClose() { UI().PostCommand(Command::CloseDebugger); }

}  // namespace

// --- R4300i Debugger -----------------------------------------------------------

CodeWindow::CodeWindow(Windows* windows, QWidget* owner)
    : QDialog(owner), windows_(windows), listing_(new ListingView(this)) {
  setObjectName("Debugger");
  setWindowTitle("R4300i Debugger");
  setModal(false);
  // Each scroll step moves the listing by one instruction word: from a settled top of 0x80000400,
  // scrolling 3 lines makes it 0x8000040C, which RefreshListing then rebuilds from.
  listing_->OnScroll([this](int lines) {
    state.listingTop += 4 * static_cast<uint32_t>(lines);
    RefreshListing();
  });

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(listing_);
  auto* buttons = new QVBoxLayout;
  layout->addLayout(buttons);
  // Step refreshes every debugger window, since one instruction may change registers, memory and
  // PC alike; Skip only moves PC, so the listing and the registers are enough there.
  AddButton(this, buttons, "Step", [this] {
    Debugger::Step();
    windows_->Refresh();
  });
  AddButton(this, buttons, "Skip", [this] {
    Debugger::Skip();
    windows_->RefreshListing();
    windows_->RefreshRegisters();
  });
  // Go refreshes nothing, because the machine is running on when it returns.
  AddButton(this, buttons, "Go", [] { Debugger::Go(); });
  AddButton(this, buttons, "Break", [this] {
    Debugger::Break();
    windows_->Refresh();
  });
  buttons->addSpacing(8);
  AddButton(this, buttons, "Reset to PC", [this] {
    // A top of 0 tells CpuListing to place PC on its 15th line again.
    state.listingTop = 0;
    RefreshListing();
  });
  AddButton(this, buttons, "Jump", [this] { Jump(); });
  buttons->addSpacing(8);
  AddButton(this, buttons, "Bkpt on Exec", [this] { ToggleBreakpointOnSelection(); });
  AddButton(this, buttons, "Bkpt on RegV", [this] { EditRegisterBreakpoint(this); });
  buttons->addSpacing(8);
  AddButton(this, buttons, "Dump code", [this] { Dump(false); });
  AddButton(this, buttons, "Raw Dump", [this] { Dump(true); });
  buttons->addStretch(1);
  AddButton(this, buttons, "Close", PostClose);
}

// Escape and the title bar's close button end up here; instead of QDialog hiding itself, the main
// window is asked to close the whole debugger.
void CodeWindow::reject() { PostClose(); }

void CodeWindow::RefreshListing() {
  // Markers and pcLine are cleared first, so with no ROM loaded the view keeps no stale PC line.
  listing_->ClearMarkers();
  state.pcLine = -1;
  if (!shell.romLoaded.load()) return;
  Debugger::Listing listing;
  // CpuListing reads memory, so it runs while the machine is parked; the settled top is stored
  // back so that scrolling, Jump and breakpoint toggling count lines from the addresses actually
  // shown.
  Machine::RunWhileParked([&listing] { listing = CpuListing(state.listingTop, cpu.PC); });
  state.listingTop = listing.top;
  state.pcLine = listing.pcLine;
  listing_->Show(listing.lines, listing.pcLine);
}

void CodeWindow::Jump() {
  const std::optional<uint32_t> address = AskJumpAddress(this, ProgramCounter());
  if (!address) return;
  // The listing shows the address on its 15th line; PC stays where it is.
  state.listingTop = (*address & ~3u) - kPcLineOffset;
  windows_->RefreshListing();
  windows_->RefreshRegisters();
}

void CodeWindow::ToggleBreakpointOnSelection() {
  const int line = listing_->SelectedLine();
  // Nothing happens with no line selected (-1) or with no ROM loaded.
  if (line < 0 || !shell.romLoaded.load()) return;
  ToggleBreakpoint(state.listingTop + 4 * static_cast<uint32_t>(line));
  RefreshListing();
}

void CodeWindow::Dump(bool binary) {
  const std::optional<DumpRequest> request = AskDump(this, ProgramCounter(), binary);
  // A cancelled or unparsable dialog writes nothing; DumpCode reports its own file failures.
  if (request) DumpCode(request->start, request->end, request->path, binary);
}

// --- R4300i Registers ----------------------------------------------------------

namespace {

// The register values are copied in one parked call, so they all come from the same stop of the
// machine.
std::vector<RegisterField> ReadCpuRegisters() {
  std::vector<RegisterField> fields;
  Machine::RunWhileParked([&fields] { fields = CpuRegisterFields(); });
  return fields;
}

}  // namespace

// The panel starts from a register snapshot taken when the window is made.
RegistersWindow::RegistersWindow(QWidget* owner) : QDialog(owner) {
  setObjectName("R4300i Registers");
  setWindowTitle("R4300i Registers");
  setModal(false);
  // The general and floating-point registers make the four columns on the
  // left; the rest stands beside and below them.
  panel_ = new RegisterPanel(ReadCpuRegisters(),
                             {{"GPR", 0, 0, 1, 2},
                              {"FPR", 0, 1, 1, 2},
                              {"COP0", 0, 2, 1, 2},
                              {"PI", 0, 3, 1, 1},
                              {"CPU", 1, 0, 1, 1},
                              {"COP1", 1, 1, 1, 1},
                              {"MI", 1, 2, 1, 1},
                              {"Domain 1", 1, 3, 1, 1},
                              {"Domain 2", 1, 4, 1, 1}},
                             this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
  auto* row = new QHBoxLayout;
  // The stretch pushes Close to the right-hand edge.
  row->addStretch(1);
  layout->addLayout(row);
  AddButton(this, row, "Close", PostClose);
}

void RegistersWindow::reject() { PostClose(); }

void RegistersWindow::RefreshRegisters() {
  // With no ROM loaded, the panel keeps the values it last showed.
  if (!shell.romLoaded.load()) return;
  panel_->Update(ReadCpuRegisters());
}

}  // namespace Debugger
