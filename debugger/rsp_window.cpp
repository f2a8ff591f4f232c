// "RSP Registers": the RSP's listing over IMEM with its own stepping and
// breakpoints (the CPU stays paused meanwhile), and every register of the
// RSP with the SP and DP registers.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "debugger/control.h"
#include "debugger/listing.h"
#include "debugger/listing_view.h"
#include "debugger/register_panel.h"
#include "debugger/state.h"
#include "debugger/windows.h"
#include "rsp/rsp.h"
#include "rsp/rsp_processor.h"

namespace Debugger {

namespace {

// Reads the full RSP field list while the machine is parked.
std::vector<RegisterField> ReadRspRegisters() {
  std::vector<RegisterField> fields;
  Machine::RunWhileParked([&fields] { fields = RspRegisterFields(); });
  return fields;
}

}  // namespace

RspWindow::RspWindow(QWidget* owner)
    : QDialog(owner), listing_(new ListingView(this)), hold_(new QCheckBox("Hold new tasks", this)) {
  setObjectName("RSP Registers");
  setWindowTitle("RSP Registers");
  setModal(false);
  // Moves the listing top through IMEM by the scroll's line count, then redraws.
  listing_->OnScroll([this](int lines) {
    state.rspListingTop = ImemAddress(state.rspListingTop, lines);
    RefreshRsp();
  });
  // Three pages, so that the window stays beside the others on a screen.
  const std::vector<RegisterField> fields = ReadRspRegisters();
  auto* pages = new QTabWidget(this);
  pages->setObjectName("pages");
  // Every page builds its panel from the same fields and is added to panels_, so RefreshRsp
  // updates all three.
  const auto page = [&](const char* title, const std::vector<RegisterPanel::Placement>& layout) {
    auto* panel = new RegisterPanel(fields, layout, pages);
    panels_.push_back(panel);
    pages->addTab(panel, title);
  };
  // Each entry is {group, row, column, rowSpan, registerColumns}. Task, Control and Accumulator
  // stack in column 0, and Scalar spans their three rows in column 1, with its 32 registers in two
  // columns of 16.
  page("Scalar", {{"Task", 0, 0, 1, 1},
                  {"Control", 1, 0, 1, 1},
                  {"Accumulator", 2, 0, 1, 1},
                  {"Scalar", 0, 1, 3, 2}});
  page("Vector", {{"Vector", 0, 0, 1, 1}});
  page("SP and DP", {{"SP", 0, 0, 1, 1}, {"DP", 0, 1, 1, 1}});

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  layout->addLayout(left);
  left->addWidget(listing_);
  auto* buttons = new QHBoxLayout;
  left->addLayout(buttons);
  // Each button refreshes after acting, so the listing and the registers show the new state.
  AddButton(this, buttons, "Step", [this] {
    RspStep();
    RefreshRsp();
  });
  AddButton(this, buttons, "Go", [this] {
    RspGo();
    RefreshRsp();
  });
  AddButton(this, buttons, "Break", [this] {
    RspBreak();
    RefreshRsp();
  });
  AddButton(this, buttons, "Reset to PC", [this] {
    // Zero is the same follow value that the CPU listing's top uses, according to the debugger
    // state.
    state.rspListingTop = 0;
    RefreshRsp();
  });
  AddButton(this, buttons, "Bkpt on Exec", [this] {
    // The selected row becomes an IMEM address counted from the listing's top; with no selection
    // or no ROM, nothing is toggled.
    const int line = listing_->SelectedLine();
    if (line < 0 || !shell.romLoaded.load()) return;
    ToggleBreakpoint(ImemAddress(state.rspListingTop, line));
    RefreshRsp();
  });
  hold_->setObjectName("Hold new tasks");
  // The box starts from the shared flag, and each toggle stores the new value atomically.
  hold_->setChecked(debug.holdRspTasks.load());
  connect(hold_, &QCheckBox::toggled, this, [](bool on) { debug.holdRspTasks.store(on); });
  left->addWidget(hold_);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  layout->addLayout(right);
  right->addWidget(pages);
  auto* close = new QHBoxLayout;
  close->addStretch(1);
  right->addLayout(close);
  AddButton(this, close, "Close", [] { UI().PostCommand(Command::CloseDebugger); });
}

// Escape closes the whole debugger, as the Close button does.
void RspWindow::reject() { UI().PostCommand(Command::CloseDebugger); }

void RspWindow::RefreshRsp() {
  // Markers and rspPcLine are reset first, so that without a ROM no line claims the PC.
  listing_->ClearMarkers();
  state.rspPcLine = -1;
  if (!shell.romLoaded.load()) return;
  Debugger::Listing listing;
  std::vector<RegisterField> fields;
  Machine::RunWhileParked([&] {
    const RspProcessor* rsp = Rsp::Processor();
    // With no processor, the listing is anchored at the IMEM base.
    const uint32_t next = rsp != nullptr ? rsp->NextAddress() : Memory::kImemBase;
    listing = RspListing(state.rspListingTop, next);
    fields = RspRegisterFields();
  });
  // RspListing may move the top, so it is written back; the next scroll then starts from the lines
  // on screen.
  state.rspListingTop = listing.top;
  state.rspPcLine = listing.pcLine;
  listing_->Show(listing.lines, listing.pcLine);
  for (RegisterPanel* panel : panels_) panel->Update(fields);
}

}  // namespace Debugger
