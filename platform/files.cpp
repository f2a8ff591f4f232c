#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace Files {

namespace {

std::string Failure(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

bool MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // Something else (a file) may stand where the folder should be.
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string Stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share";
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Failure("Unable to open", path, errno);
    return false;
  }
  // A directory opens fine but reads fail with a less helpful reason.
  struct stat info;
  const int code = fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EISDIR;
  if (code != 0) {
    close(fd);
    *error = Failure("Unable to read", path, code);
    return false;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      close(fd);
      *error = Failure("Unable to read", path, code);
      return false;
    }
    bytes->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) {
    *error = Failure("Unable to create the folder of", path, errno != 0 ? errno : ENOTDIR);
    return false;
  }
  OutputFile file;
  if (!file.Open(path) || !file.Write(data, size) || !file.Commit()) {
    *error = "Unable to write " + path + ": " + file.Error();
    return false;
  }
  return true;
}

std::string ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r returns its text, which may not be in the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

// --- OutputFile -----------------------------------------------------------------

namespace {

// The path a write to `path` should replace: where a chain of symbolic
// links leads (even where nothing is yet), so the links survive; the path
// itself otherwise.
std::string ReplacedPath(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) return current;
    target[n] = '\0';
    const size_t slash = current.find_last_of('/');
    current = target[0] == '/' || slash == std::string::npos
                  ? std::string(target)
                  : current.substr(0, slash + 1) + target;
  }
  return current;
}

// Creates a new file named after `target` with a random suffix, with the
// mode the target has (or the usual mode of a new file, the umask applied
// by the system).
int CreateTemporary(const std::string& target, const struct stat* existing,
                    std::string* temporary) {
  static thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (existing != nullptr) fchmod(fd, existing->st_mode & 07777);
    *temporary = std::move(name);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Fail(int error) {
  error_ = ErrorText(error);
  return false;
}

bool OutputFile::Open(const std::string& path) {
  Discard();
  path_ = path;
  error_.clear();
  if (path.empty()) return Fail(ENOENT);
  target_ = ReplacedPath(path);
  struct stat info;
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Fail(EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a FIFO: there is nothing to rename over, only to write to.
    stream_ = std::fopen(target_.c_str(), "wb");
    return stream_ != nullptr || Fail(errno);
  }
  const int fd = CreateTemporary(target_, exists ? &info : nullptr, &temporary_);
  if (fd < 0) return Fail(errno);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    return Fail(error);
  }
  return true;
}

bool OutputFile::Write(const void* data, std::size_t bytes) {
  if (stream_ == nullptr) return false;
  // Nothing to write may come with no buffer at all (an empty vector's).
  return bytes == 0 || std::fwrite(data, 1, bytes, stream_) == bytes;
}

bool OutputFile::Commit() {
  if (stream_ == nullptr) return Fail(EBADF);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  int error = 0;
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) error = errno != 0 ? errno : EIO;
  // A full or failing disk may only tell at the sync or the close.
  if (error == 0 && !temporary_.empty() && fsync(fileno(stream)) != 0) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (temporary_.empty()) return error == 0 || Fail(error);
  if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary_.c_str());
    temporary_.clear();
    return Fail(error);
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

void OutputFile::Abandon(int error) {
  Discard();
  Fail(error);
}

// --- the working directory's fixed-name files -----------------------------------

std::FILE* OpenForAppendHere(const char* name, std::string* why) {
  if (std::strchr(name, '/') != nullptr) {
    *why = "not a name in the working directory";
    return nullptr;
  }
  // Non-blocking, so that a FIFO put in the file's place cannot hold the
  // thread; it is refused below anyway.
  const int fd =
      open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    const bool exists = lstat(name, &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
      *why = "it is a symbolic link";
    } else if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      *why = "it is not a plain file";
    } else {
      *why = ErrorText(error);
    }
    return nullptr;
  }
  struct stat info{};
  const bool fine = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
  if (!fine) {
    *why = S_ISREG(info.st_mode) ? "it has another name (a hard link)" : "it is not a plain file";
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "a");
  if (file == nullptr) {
    *why = ErrorText(errno);
    close(fd);
  }
  return file;
}

}  // namespace Files
