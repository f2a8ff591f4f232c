/*
 * File choosers for ROM images and save states, plus builders for the ROM Info and About dialogs.
 * Both choosers run modally and return false on cancel or an empty selection. On success they
 * write the path in the local 8-bit encoding, and the ROM chooser also remembers the ROM's
 * directory in the settings. The builders return heap dialogs without running them;
 * MainWindow::Run executes and then deletes them.
 */
#include "shell/rom_dialogs.h"

#include <cstring>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/flags.h"
#include "core/settings.h"
#include "machine/rom_image.h"
#include "machine/save_state.h"
#include "platform/files.h"

namespace Shell {

bool ChooseRomFile(QWidget* parent, std::string* path) {
  QFileDialog dialog(parent, "Open");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Upper-case names are as common as lower-case ones among ROM images,
  // and the file system tells them apart.
  dialog.setNameFilters({
      QString("%1 (*.n64 *.u64 *.v64 *.z64 *.bin *.N64 *.U64 *.V64 *.Z64 *.BIN)").arg(kRomFilter),
      QString("%1 (*)").arg(kAllFilesFilter),
  });
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // An empty field means no directory has been remembered, and the dialog keeps its own default.
  if (Settings::settings.lastRomDirectory[0] != '\0') {
    // A damaged settings file may leave the field without its terminator.
    const char* directory = Settings::settings.lastRomDirectory;
    // strnlen stops at the field's size, so an unterminated field never makes the read run past
    // the array.
    dialog.setDirectory(QString::fromLocal8Bit(
        directory, static_cast<qsizetype>(strnlen(directory, sizeof Settings::settings.lastRomDirectory))));
  }
  // The dialog is accepted but no file is selected; treated like a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().first().toLocal8Bit().toStdString();
  // Updates lastRomDirectory from the chosen path, so the next Open starts there.
  Settings::RememberDirectory(Settings::settings.lastRomDirectory, *path);
  return true;
}

bool ChooseStateFile(QWidget* parent, bool save, std::string* path) {
  QFileDialog dialog(parent, save ? "Save State" : "Load State");
  // Saving may name a new file; loading needs an existing one.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setNameFilters({"Save State (*.mst)", QString("%1 (*)").arg(kAllFilesFilter)});
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // A name typed without a suffix gets one; for example, "game" becomes "game.mst".
  dialog.setDefaultSuffix("mst");
  const std::string folder = SaveState::StateDirectory();
  // The folder is created first, so the dialog can open in it even before any state has been
  // saved.
  Files::MakeDirectories(folder);
  dialog.setDirectory(QString::fromStdString(folder));
  // For a save, the name offered is the loaded image's stem plus ".mst".
  if (save) dialog.selectFile(QString::fromStdString(Files::Stem(Rom::loadedImage.path) + ".mst"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().first().toLocal8Bit().toStdString();
  return true;
}

QDialog* CreateRomInfoDialog(QWidget* parent, const Rom::LoadedImage& image) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle("ROM Info");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout;
  for (const auto& [label, value] : Rom::RomInfoFields(image)) {
    // Values are decoded as local 8-bit, while labels are decoded with fromStdString.
    auto* field = new QLineEdit(QString::fromLocal8Bit(value.c_str()), dialog);
    field->setReadOnly(true);
    // The label itself, for example "Filename:", names the field, so a field can be found by its
    // label.
    field->setObjectName(QString::fromStdString(label));
    // The filename field gets extra width because a path is usually longer than the other values.
    field->setMinimumWidth(label == "Filename:" ? 360 : 200);
    form->addRow(QString::fromStdString(label), field);
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  // The dialog has only an OK button, and it accepts.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  layout->addWidget(buttons);
  return dialog;
}

// The product name and version come from kProductName and kVersion. The version label is named
// "version" so it can be looked up.
QDialog* CreateAboutDialog(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(QString("About %1...").arg(kProductName));
  auto* layout = new QVBoxLayout(dialog);
  auto* name = new QLabel(QString("<b>%1</b>").arg(kProductName), dialog);
  name->setAlignment(Qt::AlignHCenter);
  auto* version = new QLabel(kVersion, dialog);
  version->setObjectName("version");
  version->setAlignment(Qt::AlignHCenter);
  auto* about = new QLabel("A Nintendo 64 emulator with a built-in debugger.", dialog);
  about->setAlignment(Qt::AlignHCenter);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addWidget(about);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace Shell
