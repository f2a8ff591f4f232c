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

// Built, not shown: the caller runs them (tests read their fields).
QDialog* CreateRomInfoDialog(QWidget* parent, const Rom::LoadedImage& image);
QDialog* CreateAboutDialog(QWidget* parent);

}  // namespace Shell
