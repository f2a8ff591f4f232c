/*
 * Lays out a window's registers once, from a field list and a list of placements, and keeps a hash
 * from each field's name to its value label, so later refreshes only replace texts. Each placement
 * gathers the fields of its group in list order and lays them out as label and value pairs,
 * filling each column from top to bottom. Fields whose group has no placement are never shown.
 * Update and Value look labels up by field name: an unknown name is skipped by Update and gives an
 * empty string from Value.
 */
#include "debugger/register_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "debugger/listing_view.h"

namespace Debugger {

RegisterPanel::RegisterPanel(const std::vector<RegisterField>& fields,
                             const std::vector<Placement>& layout, QWidget* parent)
    : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int lastRow = 0;
  int lastColumn = 0;
  for (const Placement& place : layout) {
    auto* box = new QGroupBox(QString::fromStdString(place.group), this);
    auto* inner = new QGridLayout(box);
    inner->setHorizontalSpacing(6);
    inner->setVerticalSpacing(1);
    std::vector<const RegisterField*> members;
    for (const RegisterField& field : fields) {
      if (field.group == place.group) members.push_back(&field);
    }
    // A placement with zero or fewer register columns is treated as one column.
    const int columns = std::max(1, place.registerColumns);
    // Rows is the count rounded up: 32 scalar fields in 2 columns give 16 rows.
    const int rows = (static_cast<int>(members.size()) + columns - 1) / columns;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
      const RegisterField& field = *members[i];
      // Down the first column, then the next.
      const int row = i % std::max(1, rows);
      // With 16 rows, field 17 lands in row 1, with its label in grid column 2 and its value in
      // column 3. For a group with no fields rows is 0, and the max keeps the division defined.
      const int column = 2 * (i / std::max(1, rows));
      auto* label = new QLabel(QString::fromStdString(field.label), box);
      auto* value = new QLabel(QString::fromStdString(field.value), box);
      value->setObjectName(QString::fromStdString(field.name));
      value->setFont(FixedFont());
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      inner->addWidget(label, row, column, Qt::AlignRight);
      inner->addWidget(value, row, column + 1, Qt::AlignLeft);
      // A repeated name replaces the earlier entry, so only the last label with that name gets
      // updates.
      values_.insert(value->objectName(), value);
    }
    grid->addWidget(box, place.row, place.column, place.rowSpan, 1, Qt::AlignTop | Qt::AlignLeft);
    // A spanning box counts its last covered row, so the stretch row goes below it.
    lastRow = std::max(lastRow, place.row + place.rowSpan - 1);
    lastColumn = std::max(lastColumn, place.column);
  }
  // The boxes keep their own size; what is left over stays empty.
  grid->setRowStretch(lastRow + 1, 1);
  grid->setColumnStretch(lastColumn + 1, 1);
}

void RegisterPanel::Update(const std::vector<RegisterField>& fields) {
  for (const RegisterField& field : fields) {
    if (QLabel* value = values_.value(QString::fromStdString(field.name), nullptr)) {
      value->setText(QString::fromStdString(field.value));
    }
  }
}

QString RegisterPanel::Value(const std::string& name) const {
  const QLabel* value = values_.value(QString::fromStdString(name), nullptr);
  return value != nullptr ? value->text() : QString();
}

}  // namespace Debugger
