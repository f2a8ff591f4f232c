// Helpers the fuzz targets share: bytes put where the code under test
// reads them (an in-memory file with a path, a scratch directory) and a
// user interface that keeps quiet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {

// A file in memory holding the bytes, reachable by a path while the object
// lives (/proc/self/fd/N of a memfd: a regular file to whoever opens it).
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// A directory of the process's own under the system's temporary space,
// made on first use and removed at exit.
const std::string& ScratchDirectory();

// Writes the bytes to a file, replacing it; false when it cannot.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Installs a host whose user interface records nothing and prints nothing.
void QuietHost();

}  // namespace Fuzz
