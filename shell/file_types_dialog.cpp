/*
 * Builds the Register Filetypes dialog: lines of explanation, one check box per row of kBoxes,
 * then OK and Cancel. Each box starts from FileTypes::QueryFileTypes and is stored in boxes_ at
 * its position in FileTypes::kFileTypes, found by TableIndex, so the display order and the table
 * order may differ. OK hands Choices() to FileTypes::RegisterFileTypesInBackground with
 * ReportRegistration as the completion and accepts at once. Cancel only rejects.
 */
#include "shell/file_types_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "core/host.h"
#include "shell/file_types.h"

namespace Shell {

namespace {

// The boxes as the dialog shows them, with the table entry each stands for.
struct Box {
  const char* text;
  int id;
  const char* extension;
};
constexpr Box kBoxes[] = {
    {".N64", 1104, ".n64"},
    {".U64", 1105, ".u64"},
    {".V64", 1106, ".v64"},
    {".BIN", 1107, ".bin"},
};

constexpr const char* kExplanation[] = {
    "Project Morvane can register certain file extenstions to allow",
    "files to be automatically open from the shell or explorer.",
    "Because some of these extensions are possibly used by",
    "other applications, you can choose which extenstions you",
    "want to register.",
};

// Linear search by string content, not pointer. An extension not in the table gives 0, the first
// entry's slot.
size_t TableIndex(const char* extension) {
  for (size_t i = 0; i < FileTypes::kFileTypes.size(); ++i) {
    if (std::string(FileTypes::kFileTypes[i].extension) == extension) return i;
  }
  return 0;
}

// An empty message means there is nothing to report, so no box appears. Any other message is shown
// with no caption, owned by the main window.
void ReportRegistration(const FileTypes::RegistrationResult& result) {
  const std::string message = result.Message();
  if (!message.empty()) UI().ShowMessage(message, "", MessageOwner::MainWindow);
}

}  // namespace

FileTypesDialog::FileTypesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Register Filetypes");
  auto* layout = new QVBoxLayout(this);
  for (const char* line : kExplanation) layout->addWidget(new QLabel(line, this));
  layout->addSpacing(8);

  auto* grid = new QGridLayout;
  const std::array<bool, 4> registered = FileTypes::QueryFileTypes();
  int column = 0;
  for (const Box& box : kBoxes) {
    auto* check = new QCheckBox(box.text, this);
    check->setObjectName(QString::number(box.id));
    const size_t index = TableIndex(box.extension);
    // Both registered and boxes_ are indexed by table position, not by the box's place in the row.
    check->setChecked(registered[index]);
    boxes_[index] = check;
    grid->addWidget(check, 0, column++);
  }
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  cancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] {
    // Choices() is read before accept(), while the boxes still exist. MainWindow::Run deletes the
    // dialog once its runner returns.
    FileTypes::RegisterFileTypesInBackground(Choices(), ReportRegistration);
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Slots that no box filled stay null and report false, so the array always has four defined
// values.
std::array<bool, 4> FileTypesDialog::Choices() const {
  std::array<bool, 4> choices{};
  for (size_t i = 0; i < boxes_.size(); ++i)
    choices[i] = boxes_[i] != nullptr && boxes_[i]->isChecked();
  return choices;
}

}  // namespace Shell
