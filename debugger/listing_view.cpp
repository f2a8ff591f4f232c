/*
 * Shows a code listing as a fixed-size table of kListingLines rows: the middle column holds the
 * text and the outer columns hold the ">" and "<" markers, with a vertical scroll bar beside it
 * that never scrolls the table itself. Scroll bar actions become signed line counts passed to the
 * callback given to OnScroll. The owner then computes the new listing and calls Show, which
 * rewrites every row and selects and marks the program counter's row. The constructor creates
 * every cell once, so ClearMarkers, Show and SelectedLine can use item() on any row without
 * checking for null.
 */
#include "debugger/listing_view.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include "debugger/state.h"

namespace Debugger {

namespace {

enum Column { kLeftMarker = 0, kText = 1, kRightMarker = 2 };

// Cells can be selected but not edited, so a click picks a row without opening an editor.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

QFont FixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

ListingView::ListingView(QWidget* parent)
    : QWidget(parent), table_(new QTableWidget(kListingLines, 3, this)),
      scroll_(new QScrollBar(Qt::Vertical, this)) {
  table_->setObjectName("listing");
  table_->setFont(FixedFont());
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->setShowGrid(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setWordWrap(false);
  const QFontMetrics metrics(table_->font());
  // Two pixels above the font's height per row; the minimum section size is lowered too, so the
  // header accepts a row this short.
  const int rowHeight = metrics.height() + 2;
  table_->verticalHeader()->setMinimumSectionSize(rowHeight);
  table_->verticalHeader()->setDefaultSectionSize(rowHeight);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->setColumnWidth(kLeftMarker, metrics.horizontalAdvance(">") + 8);
  // The text column fits 46 wide glyphs; longer lines are cut off, since word wrap is off.
  table_->setColumnWidth(kText, metrics.horizontalAdvance(QString(46, 'M')));
  table_->setColumnWidth(kRightMarker, metrics.horizontalAdvance("<") + 8);
  for (int row = 0; row < kListingLines; ++row) {
    table_->setItem(row, kLeftMarker, Cell(""));
    table_->setItem(row, kText, Cell(""));
    table_->setItem(row, kRightMarker, Cell(""));
  }
  // The fixed size is the sum of the three columns and the rows plus both frame edges, so all 29
  // lines fit with no scroll bars of the table's own.
  const int width = table_->columnWidth(kLeftMarker) + table_->columnWidth(kText) +
                    table_->columnWidth(kRightMarker) + 2 * table_->frameWidth();
  table_->setFixedSize(width, table_->verticalHeader()->length() + 2 * table_->frameWidth());

  scroll_->setObjectName("scroll");
  // The huge range, with the thumb parked at its middle, leaves room for the arrows and the page
  // areas to move either way indefinitely.
  scroll_->setRange(0, 0x7FFFFFFF);
  scroll_->setPageStep(kListingLines);
  scroll_->setValue(kThumbPark);
  connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) { Scrolled(action); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(table_);
  layout->addWidget(scroll_);
}

// Arrows give -1/+1 and page areas give -29/+29; a drag and any other action return before the
// callback runs.
void ListingView::Scrolled(int action) {
  // The thumb goes back to its park whatever moved it; dragging it does
  // nothing else.
  scroll_->setSliderPosition(kThumbPark);
  int lines = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      lines = -1;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      lines = 1;
      break;
    case QAbstractSlider::SliderPageStepSub:
      lines = -kListingLines;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      lines = kListingLines;
      break;
    default:
      return;
  }
  // Before OnScroll is called, the callback is empty and a scroll does nothing.
  if (scrolled_) scrolled_(lines);
}

void ListingView::ClearMarkers() {
  for (int row = 0; row < kListingLines; ++row) {
    table_->item(row, kLeftMarker)->setText("");
    table_->item(row, kRightMarker)->setText("");
  }
}

// Rows past the end of lines are blanked, and lines past row 28 are dropped. With pcLine 14, row
// 14 is selected and gets ">" and "<"; with -1 or 29 and above, nothing is selected or marked.
void ListingView::Show(const std::vector<std::string>& lines, int pcLine) {
  ClearMarkers();
  table_->clearSelection();
  for (int row = 0; row < kListingLines; ++row) {
    const bool present = row < static_cast<int>(lines.size());
    table_->item(row, kText)->setText(present ? QString::fromStdString(lines[row]) : QString());
  }
  if (pcLine >= 0 && pcLine < kListingLines) {
    table_->selectRow(pcLine);
    table_->item(pcLine, kLeftMarker)->setText(">");
    table_->item(pcLine, kRightMarker)->setText("<");
  }
}

int ListingView::SelectedLine() const {
  const QList<QTableWidgetItem*> selected = table_->selectedItems();
  // With row selection and single selection, every selected item is in one row, so the first
  // item's row is the line.
  return selected.isEmpty() ? -1 : selected.front()->row();
}

}  // namespace Debugger
