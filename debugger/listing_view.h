// A code listing as the debugger's windows show it: 29 lines, the marker
// pair ">" and "<" beside the program counter's line, and a scroll bar
// whose thumb stays parked in the middle: only its arrows and its page
// areas move the listing.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QScrollBar;
class QTableWidget;

namespace Debugger {

class ListingView : public QWidget {
 public:
  explicit ListingView(QWidget* parent);

  // Lines moved by the scroll bar: -1/+1 for its arrows, -29/+29 for a page.
  void OnScroll(std::function<void(int lines)> scrolled) { scrolled_ = std::move(scrolled); }

  // Replaces the lines; the line pcLine (-1: none) is selected and marked.
  void Show(const std::vector<std::string>& lines, int pcLine);
  // Clears the markers only.
  void ClearMarkers();
  // The selected line, or -1.
  int SelectedLine() const;

  static constexpr int kThumbPark = 0x3FFFFFFF;

 private:
  void Scrolled(int action);

  QTableWidget* table_;
  QScrollBar* scroll_;
  std::function<void(int)> scrolled_;
};

// The font of listings and dumps.
QFont FixedFont();

}  // namespace Debugger
