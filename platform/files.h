// Small file-system helpers for the places that keep files of their own
// (settings, file-type registrations).
#pragma once

#include <string>

namespace Files {

// Creates a directory and every missing parent; true when it exists after.
bool MakeDirectories(const std::string& path);

}  // namespace Files
