// Small file-system helpers for the places that keep files of their own
// (settings, file-type registrations, save states, cartridge saves) and for
// the files a run writes: its requested outputs (screenshots, recordings),
// which appear whole or not at all, and the fixed-name logs in the working
// directory, which must never be turned against the user through a link.
#pragma once

#include <cstddef>
#include <cstdio>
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

// Writes a file whole through an OutputFile (below): flushed to the disk and
// renamed over the old one (through a symbolic link, keeping the old file's
// permissions), so a reader, or the next start after a crash, sees either
// the old file or the new one, never half of one. The directory is created
// when missing. False with a message naming the file and the reason; the
// old file is then untouched.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error);

// The system's words for an errno value ("No space left on device").
std::string ErrorText(int error);

// A file that is written whole or not at all. Open() creates a temporary
// file beside the target (beside the target of a symbolic link, which is
// followed, so the link stays); Commit() renames it over the target once
// everything is written. Until then an existing file of that name is left
// as it was. A target that is not a regular file (a device such as
// /dev/stdout, a FIFO) cannot be replaced and is written in place; a
// directory is refused. Dropping the object without Commit() removes the
// temporary file.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with Error() set, when nothing can be written there.
  bool Open(const std::string& path);
  bool IsOpen() const { return stream_ != nullptr; }
  std::FILE* Stream() const { return stream_; }
  bool Write(const void* data, std::size_t bytes);
  // Flushes, closes and puts the file in place. False, with Error() set,
  // when any write failed: then the target is untouched (a device written
  // in place has taken what it took).
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();
  // Discards, giving `error` (an errno value) as the reason.
  void Abandon(int error);
  // Why the last Open() or Commit() failed, in the system's words.
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(int error);

  std::string path_;       // as given
  std::string target_;     // what is replaced (a link's target)
  std::string temporary_;  // empty when writing in place
  std::FILE* stream_ = nullptr;
  std::string error_;
};

// Opens a file of the working directory for appending (created when
// missing) without following a symbolic link, and only when it is a plain
// file with no other name (no hard link to it elsewhere): another user who
// can write the directory must not be able to point our logs at files of
// ours. `name` has no directory part. Null, with the reason in *why, when
// refused.
std::FILE* OpenForAppendHere(const char* name, std::string* why);

}  // namespace Files
