// A window's registers: a box per group with a label and a value for each
// register, laid out from the fields the register views produce, and
// updated from them at every refresh.
#pragma once

#include <QHash>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "debugger/register_views.h"

class QGridLayout;
class QLabel;

namespace Debugger {

class RegisterPanel : public QWidget {
 public:
  // Groups are placed in the order given: each as {name, grid column,
  // column span, columns of registers inside}; a group without an entry
  // is not shown.
  struct Placement {
    std::string group;
    int row;
    int column;
    int rowSpan;
    int registerColumns;
  };
  RegisterPanel(const std::vector<RegisterField>& fields, const std::vector<Placement>& layout,
                QWidget* parent);

  // New values; fields the panel does not know are ignored.
  void Update(const std::vector<RegisterField>& fields);
  // The value shown for a register (for tests), or "".
  QString Value(const std::string& name) const;

 private:
  QHash<QString, QLabel*> values_;
};

}  // namespace Debugger
