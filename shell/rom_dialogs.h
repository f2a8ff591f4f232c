// The dialogs around a ROM image: the open-file dialog, "ROM Info" and
// "About Project Morvane...".
#pragma once

#include <string>

#include "machine/rom_image.h"

class QDialog;
class QWidget;

namespace Shell {

// The name filters of the open dialog, as the dialog lists them.
inline constexpr const char* kRomFilter = "ROM Image *.n64,*.u64,*.v64,*.z64,*.bin";
inline constexpr const char* kAllFilesFilter = "All Files *.*";

// Runs the open dialog in the last ROM directory; on a choice remembers
// its directory (with the trailing slash) in the settings and saves them.
bool ChooseRomFile(QWidget* parent, std::string* path);

// The save or open dialog for a save state, in the states folder with the
// image's name suggested; false when the user cancels. A name typed without
// an extension gets ".mst".
bool ChooseStateFile(QWidget* parent, bool save, std::string* path);

// Built, not shown: the caller runs them (tests read their fields).
QDialog* CreateRomInfoDialog(QWidget* parent, const Rom::LoadedImage& image);
QDialog* CreateAboutDialog(QWidget* parent);

}  // namespace Shell
