/*
 * Registers ROM extensions with the desktop's MIME and application databases by writing one
 * shared-mime-info package per extension and a single desktop entry. It judges whether an
 * extension is still ours by reading the compiled globs2 file of every MIME directory.
 * RegisterFileType writes a package whose glob weight outbids the strongest rival claim that
 * StrongestOtherClaim finds, then rewrites the desktop entry from whichever packages now declare
 * their types. RegisterFileTypes batches this and runs the two database tools once afterwards,
 * gathering every problem into a RegistrationResult. Background registrations are chained through
 * lastJob under jobMutex, so each one waits for the one asked for before it.
 */
#include "shell/file_types.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"

// Passed to posix_spawnp so the database tools inherit this process's environment, XDG variables
// included.
extern char** environ;

namespace FileTypes {

std::string programPath;

namespace {

constexpr const char* kDesktopId = "project-morvane.desktop";
constexpr const char* kIconName = "project-morvane";

// For example, "DoctorV64Image" gives "application/x-DoctorV64Image".
std::string MimeType(const std::string& className) { return "application/x-" + className; }

// A missing or unreadable file yields "", which PackageDeclares treats as no package at all.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whole or not at all, so the desktop never reads half an entry.
bool WriteText(const std::string& path, const std::string& text) {
  std::string error;
  // The error text is dropped; callers only learn whether the write happened.
  return Files::WriteFileAtomically(path, text.data(), text.size(), &error);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of attribute `name` in the first element that has it.
std::string Attribute(const std::string& text, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t start = text.find(key);
  if (start == std::string::npos) return "";
  const size_t end = text.find('"', start + key.size());
  if (end == std::string::npos) return "";
  return text.substr(start + key.size(), end - start - key.size());
}

// Attribute returns raw attribute text, so values are escaped before they are compared with it.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Our packages are written with a weight; one from before that carries
// none has the database's default.
int PackageWeight(const std::string& package) {
  const std::string weight = Attribute(package, "weight");
  if (weight.empty()) return 50;
  char* end = nullptr;
  const long value = std::strtol(weight.c_str(), &end, 10);
  return *end == '\0' && value >= 0 && value <= 100 ? static_cast<int>(value) : 50;
}

// Whether our package for the extension declares its glob for exactly
// that class name (whatever other types may claim).
bool PackageDeclares(const std::string& package, const std::string& extension,
                     const std::string& className) {
  // An empty package fails at once, and both the type and the pattern must match exactly as
  // written, in escaped form.
  return !package.empty() && Attribute(package, "type") == XmlEscape(MimeType(className)) &&
         Attribute(package, "pattern") == XmlEscape("*" + extension);
}

// The Exec key's program argument, quoted as desktop entries want it when
// the path holds a blank or a character the launcher would interpret.
std::string ExecArgument(const std::string& path) {
  // For example, /opt/a b$ becomes "/opt/a b\$" after the shell-style quoting, and then "/opt/a
  // b\\$" once the entry's own backslash escaping is applied. A path with none of these characters
  // is returned unchanged.
  if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos) return path;
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The desktop entry format escapes backslashes once more, and a literal
  // percent sign is written twice.
  std::string escaped;
  for (const char c : quoted) {
    if (c == '\\') escaped += '\\';
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

// Missing means the tool could not be found, so the user can be told which package supplies it.
enum class ToolRun { Done, Missing, Failed };

// Runs a desktop database tool quietly and waits for it. `status` gets
// the exit status of a run that failed, -1 when a signal ended it, -2 when
// it could not be started.
ToolRun RunTool(const char* tool, const std::string& directory, int* status) {
  // The tool's stdout and stderr go to /dev/null, keeping the terminal quiet.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(tool), const_cast<char*>(directory.c_str()),
                             nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH for the tool, and ENOENT is how an absent tool shows up.
  const int error = posix_spawnp(&pid, tool, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  *status = -2;
  if (error != 0) return error == ENOENT ? ToolRun::Missing : ToolRun::Failed;
  int waitStatus = 0;
  // A wait interrupted by a signal is retried; any other waitpid error counts as a failure.
  while (waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) return ToolRun::Failed;
  }
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) return ToolRun::Done;
  // 127 is the shell's "command not found" for a tool that is a script
  // whose interpreter is missing.
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 127) return ToolRun::Missing;
  *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return ToolRun::Failed;
}

struct Tool {
  const char* name;
  const char* package;  // where it comes from on Debian and most others
};
constexpr Tool kMimeTool = {"update-mime-database", "shared-mime-info"};
constexpr Tool kDesktopTool = {"update-desktop-database", "desktop-file-utils"};

// Turns a tool run into a line of the result. For example, an exit status of 1 gives
// "update-mime-database (exit status 1)", while a missing tool gives "update-desktop-database
// (desktop-file-utils)".
void Refresh(const Tool& tool, const std::string& directory, RegistrationResult* result) {
  int status = 0;
  switch (RunTool(tool.name, directory, &status)) {
    case ToolRun::Done:
      break;
    case ToolRun::Missing:
      result->missingTools.push_back(std::string(tool.name) + " (" + tool.package + ")");
      break;
    case ToolRun::Failed:
      result->failedTools.push_back(
          std::string(tool.name) +
          (status >= 0    ? " (exit status " + std::to_string(status) + ")"
           : status == -1 ? " (ended by a signal)"
                          : " (could not be started)"));
      break;
  }
}

// For example, {a, b, c} gives "a, b and c", {a} gives "a", and an empty list gives "".
std::string JoinWithAnd(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

// Guards lastJob, and also orders callers of RegisterFileTypesInBackground.
std::mutex jobMutex;
std::thread lastJob;  // the newest background registration

// Lists only the MIME types whose package on disk currently declares them, each type once: .v64,
// .u64 and .n64 share DoctorV64Image, so it appears a single time. Because the packages are read
// here, this must run after the package is written.
bool WriteDesktopEntry() {
  std::string mimeTypes;
  for (const FileType& type : kFileTypes) {
    const std::string mime = MimeType(type.className);
    if (PackageDeclares(ReadText(PackagePath(type.extension)), type.extension, type.className) &&
        mimeTypes.find(mime + ";") == std::string::npos) {
      mimeTypes += mime + ";";
    }
  }
  // With no known program path, the entry falls back to the bare name.
  const std::string path = programPath.empty() ? "morvan" : programPath;
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Project Morvane\n"
      "GenericName=Nintendo 64 Emulator\n"
      "Comment=Run Nintendo 64 cartridge images\n"
      "Exec=" + ExecArgument(path) + " %f\n"
      "Icon=" + kIconName + "\n"
      "Terminal=false\n"
      "Categories=Game;Emulator;\n"
      "MimeType=" + mimeTypes + "\n";
  return WriteText(DesktopEntryPath(), entry);
}

}  // namespace

std::string FindProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // A failed readlink returns -1; readlink does not add a terminator, so the length is what bounds
  // the string.
  if (length <= 0) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// The leading dot is removed and the name lowercased, so ".V64" and "v64" both map to
// .../mime/packages/project-morvane-v64.xml.
std::string PackagePath(const std::string& extension) {
  std::string name = extension;
  if (!name.empty() && name[0] == '.') name.erase(0, 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Files::DataHome() + "/mime/packages/project-morvane-" + name + ".xml";
}

std::string DesktopEntryPath() { return Files::DataHome() + "/applications/" + kDesktopId; }

// With the default list "/usr/local/share/:/usr/share/", trailing slashes are stripped to give
// /usr/local/share/mime and /usr/share/mime after the user's directory. Empty and relative entries
// are skipped.
std::vector<std::string> MimeDirectories() {
  std::vector<std::string> directories = {Files::DataHome() + "/mime"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list =
      dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share/:/usr/share/";
  size_t start = 0;
  // The bound includes list.size() so the last segment is read; a trailing colon then yields an
  // empty segment, which is skipped.
  while (start <= list.size()) {
    const size_t colon = std::min(list.find(':', start), list.size());
    std::string dir = list.substr(start, colon - start);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir[0] == '/') directories.push_back(dir + "/mime");
    start = colon + 1;
  }
  return directories;
}

// A missing file gives no entries. A line whose weight is not a number from 0 to 100, or whose
// type or pattern is empty, is skipped.
std::vector<GlobEntry> ReadGlobs(const std::string& path) {
  std::vector<GlobEntry> entries;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // weight:type:pattern[:flags[:...]]; a pattern holds no colon.
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const size_t third = line.find(':', second + 1);
    GlobEntry entry;
    char* end = nullptr;
    const std::string weight = line.substr(0, first);
    const long value = std::strtol(weight.c_str(), &end, 10);
    if (weight.empty() || *end != '\0' || value < 0 || value > 100) continue;
    entry.weight = static_cast<int>(value);
    entry.type = line.substr(first + 1, second - first - 1);
    entry.pattern = line.substr(second + 1, third == std::string::npos ? std::string::npos
                                                                       : third - second - 1);
    if (third != std::string::npos) {
      const std::string flags = line.substr(third + 1);
      // The flags are comma-separated, so "cs" counts whether it stands alone, comes first or
      // comes later.
      entry.caseSensitive = flags == "cs" || flags.rfind("cs,", 0) == 0 ||
                            flags.find(",cs") != std::string::npos;
    }
    if (entry.type.empty() || entry.pattern.empty()) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Directories are read in precedence order. A __NOGLOBS__ line only affects directories read after
// its own, because droppedHere is merged into dropped once the whole directory has been read.
// Types are compared case-insensitively, and a pattern is compared with its case unless the entry
// carries the cs flag.
int StrongestOtherClaim(const std::string& extension, const std::string& ownType) {
  const std::string glob = "*" + extension;
  const std::string own = Lower(ownType);
  // Types whose globs a more important directory dropped.
  std::set<std::string> dropped;
  int strongest = -1;
  for (const std::string& directory : MimeDirectories()) {
    const std::vector<GlobEntry> entries = ReadGlobs(directory + "/globs2");
    std::set<std::string> droppedHere;
    for (const GlobEntry& entry : entries) {
      const std::string type = Lower(entry.type);
      if (entry.pattern == "__NOGLOBS__") {
        droppedHere.insert(type);
        continue;
      }
      if (type == own || dropped.count(type) != 0) continue;
      const bool same =
          entry.caseSensitive ? entry.pattern == glob : Lower(entry.pattern) == Lower(glob);
      if (same) strongest = std::max(strongest, entry.weight);
    }
    dropped.insert(droppedHere.begin(), droppedHere.end());
  }
  return strongest;
}

// Ties lose. With a package weight of 60 and a rival claim of 60 the extension is not ours, while
// a rival claim of 59 leaves it ours.
bool IsExtensionRegistered(const std::string& extension, const std::string& className) {
  const std::string package = ReadText(PackagePath(extension));
  if (!PackageDeclares(package, extension, className)) return false;
  return StrongestOtherClaim(extension, MimeType(className)) < PackageWeight(package);
}

std::array<bool, 4> QueryFileTypes() {
  std::array<bool, 4> registered{};
  for (size_t i = 0; i < kFileTypes.size(); ++i) {
    registered[i] = IsExtensionRegistered(kFileTypes[i].extension, kFileTypes[i].className);
  }
  return registered;
}

// The weight is the rival claim plus 10, clamped to the range 60 to 100. No rival claim (-1) gives
// 60, a rival at 80 gives 90, and a rival at 95 gives 100, which only ties a rival that already
// claims 100.
bool RegisterFileType(const std::string& extension, const std::string& className,
                      const std::string& description) {
  const std::string mimeDir = Files::DataHome() + "/mime";
  const std::string applications = Files::DataHome() + "/applications";
  if (!Files::MakeDirectories(mimeDir + "/packages") || !Files::MakeDirectories(applications)) {
    return false;
  }
  // The user asked for the extension, so our claim outweighs the others
  // (the database's weights go up to 100).
  const int weight =
      std::clamp(StrongestOtherClaim(extension, MimeType(className)) + 10, 60, 100);
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + XmlEscape(MimeType(className)) + "\">\n"
      "    <comment>" + XmlEscape(description) + "</comment>\n"
      "    <icon name=\"" + kIconName + "\"/>\n"
      "    <glob pattern=\"" + XmlEscape("*" + extension) + "\" weight=\"" +
      std::to_string(weight) + "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  // The package must be on disk before WriteDesktopEntry reads it back.
  return WriteText(PackagePath(extension), package) && WriteDesktopEntry();
}

// An unwritable directory outweighs everything else. Otherwise, one missing tool and one failed
// tool read as "X is not installed and Y failed".
std::string RegistrationResult::Message() const {
  if (!unwritable.empty()) {
    return "The file types could not be registered: " + unwritable + " cannot be written.";
  }
  std::vector<std::string> problems;
  if (!missingTools.empty()) {
    problems.push_back(JoinWithAnd(missingTools) +
                       (missingTools.size() == 1 ? " is not installed" : " are not installed"));
  }
  if (!failedTools.empty()) problems.push_back(JoinWithAnd(failedTools) + " failed");
  if (problems.empty()) return "";
  return "The file types were saved, but " + JoinWithAnd(problems) +
         ", so the desktop may not open them with Project Morvane until its databases are "
         "updated.";
}

// Registration stops at the first extension that cannot be written. When an earlier extension was
// written, written stays true, so the tools still run, and Message then reports the unwritable
// directory.
RegistrationResult RegisterFileTypes(const std::array<bool, 4>& flags) {
  RegistrationResult result;
  for (size_t i = 0; i < kFileTypes.size(); ++i) {
    if (!flags[i]) continue;
    if (!RegisterFileType(kFileTypes[i].extension, kFileTypes[i].className,
                          kFileTypes[i].description)) {
      result.unwritable = Files::DataHome();
      break;
    }
    result.written = true;
  }
  if (!result.written) return result;
  // Once for everything written: each run rebuilds a whole database.
  Refresh(kMimeTool, Files::DataHome() + "/mime", &result);
  Refresh(kDesktopTool, Files::DataHome() + "/applications", &result);
  return result;
}

// The lock is held while the thread is created, so lastJob always holds the newest job and the
// chain of joins follows the order of the calls.
void RegisterFileTypesInBackground(const std::array<bool, 4>& flags,
                                   std::function<void(const RegistrationResult&)> done) {
  std::lock_guard<std::mutex> lock(jobMutex);
  // Shared, so that a thread that cannot be started leaves it here to join.
  auto previous = std::make_shared<std::thread>(std::move(lastJob));
  // flags and done are captured by value, so the caller's array may change or go away once this
  // returns.
  auto job = [previous, flags, done] {
    // One registration at a time, in the order they were asked for.
    if (previous->joinable()) previous->join();
    const RegistrationResult result = RegisterFileTypes(flags);
    if (done) done(result);
  };
  try {
    // If no thread can be started, done runs on the calling thread, after the previous job has
    // finished, before this function returns.
    lastJob = std::thread(job);
  } catch (const std::system_error&) {
    // No thread to be had: the work is done here, late rather than never.
    job();
  }
}

// Each job joins its predecessor, so joining the newest waits for all of them. The join happens
// outside the lock, so new registrations can still be requested meanwhile.
void WaitForRegistrations() {
  std::thread job;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    job = std::move(lastJob);
  }
  if (job.joinable()) job.join();
}

}  // namespace FileTypes
