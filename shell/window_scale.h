// The window scale as the user chose it (Options > Window Scale), kept in
// a small key file of its own beside the settings record, "window.conf",
// so that the 720-byte record keeps its stored layout byte for byte:
//
//   scale=2
//   integer-scaling=true
//
// Lines it does not know (a later version's keys, comments) are kept when
// the file is written again.
#pragma once

#include <string>

namespace WindowScale {

struct Setting {
  int factor = 2;              // 1 to 4
  bool integerScaling = true;  // whole multiples, no smoothing
};

// SettingsDirectory()/window.conf
std::string KeyFilePath();

// The stored setting; a missing file gives the defaults. A value it cannot
// use keeps that key's default and is described in `problem` (one line per
// bad value) when given.
Setting Load(std::string* problem = nullptr);
// Writes the file atomically (a temporary file renamed over it). False
// when it could not be written.
bool Save(const Setting& setting);

}  // namespace WindowScale
