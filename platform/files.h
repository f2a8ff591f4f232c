// Small file-system helpers for the places that keep files of their own
// (settings, file-type registrations, save states, cartridge saves).
#pragma once

#include <cstddef>
#include <string>

namespace Files {

// Creates a directory and every missing parent; true when it exists after.
bool MakeDirectories(const std::string& path);

// Whether anything (a file, a folder) is at the path.
bool Exists(const std::string& path);

// The file name without its folder and extension: "dir/Game (U).z64" ->
// "Game (U)".
std::string Stem(const std::string& path);

// The user's data directory: $XDG_DATA_HOME when it is an absolute path,
// otherwise ~/.local/share.
std::string DataHome();

// Reads a whole file. False with a message naming the file and the reason.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);

// Writes a file whole through a temporary file beside it, flushed to the
// disk and renamed over the old one, so a reader (or the next start after a
// crash) sees either the old file or the new one, never half of one. The
// directory is created when missing. False with a message naming the file
// and the reason; the old file is then untouched.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error);

}  // namespace Files
