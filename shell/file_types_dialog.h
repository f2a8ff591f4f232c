// The "Register Filetypes" dialog: which ROM extensions the desktop opens
// with this program.
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;

namespace Shell {

// Check boxes ".N64" (object name "1104"), ".U64" ("1105"), ".V64"
// ("1106") and ".BIN" ("1107"), each checked when the extension is ours
// today; "1" OK, "2" Cancel. OK registers the checked extensions on a
// worker thread (the desktop's database tools can take a while) and
// closes at once; a registration that could not be done completely says
// so in one message when it ends. Unchecked extensions are left as they
// are. Cancel changes nothing.
class FileTypesDialog : public QDialog {
 public:
  explicit FileTypesDialog(QWidget* parent = nullptr);

  // The boxes in the order of FileTypes::kFileTypes.
  std::array<bool, 4> Choices() const;

 private:
  std::array<QCheckBox*, 4> boxes_{};  // in the order of kFileTypes
};

}  // namespace Shell
