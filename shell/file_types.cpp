#include "shell/file_types.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace FileTypes {

std::string programPath;

namespace {

constexpr const char* kDesktopId = "project-morvane.desktop";
constexpr const char* kIconName = "project-morvane";

std::string MimeType(const std::string& className) { return "application/x-" + className; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes through a temporary file and a rename, so a reader never sees
// half a file.
void WriteText(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << text;
    if (!out.flush()) return;
  }
  std::rename(temporary.c_str(), path.c_str());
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

// The Exec key's program argument, quoted as desktop entries want it when
// the path holds a blank or a character the launcher would interpret.
std::string ExecArgument(const std::string& path) {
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

// Runs a desktop database tool if it is installed, quietly, and waits.
void RunTool(const char* tool, const std::string& directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(tool), const_cast<char*>(directory.c_str()),
                             nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

void WriteDesktopEntry() {
  std::string mimeTypes;
  for (const FileType& type : kFileTypes) {
    const std::string mime = MimeType(type.className);
    if (IsExtensionRegistered(type.extension, type.className) &&
        mimeTypes.find(mime + ";") == std::string::npos) {
      mimeTypes += mime + ";";
    }
  }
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
  WriteText(DesktopEntryPath(), entry);
}

}  // namespace

std::string FindProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share";
}

std::string PackagePath(const std::string& extension) {
  std::string name = extension;
  if (!name.empty() && name[0] == '.') name.erase(0, 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return DataHome() + "/mime/packages/project-morvane-" + name + ".xml";
}

std::string DesktopEntryPath() { return DataHome() + "/applications/" + kDesktopId; }

bool IsExtensionRegistered(const std::string& extension, const std::string& className) {
  const std::string text = ReadText(PackagePath(extension));
  if (text.empty()) return false;
  std::string glob = "*" + extension;
  return Attribute(text, "type") == XmlEscape(MimeType(className)) &&
         Attribute(text, "pattern") == XmlEscape(glob);
}

std::array<bool, 4> QueryFileTypes() {
  std::array<bool, 4> registered{};
  for (size_t i = 0; i < kFileTypes.size(); ++i) {
    registered[i] = IsExtensionRegistered(kFileTypes[i].extension, kFileTypes[i].className);
  }
  return registered;
}

void RegisterFileType(const std::string& extension, const std::string& className,
                      const std::string& description) {
  const std::string mimeDir = DataHome() + "/mime";
  const std::string applications = DataHome() + "/applications";
  if (!Files::MakeDirectories(mimeDir + "/packages") || !Files::MakeDirectories(applications)) return;
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + XmlEscape(MimeType(className)) + "\">\n"
      "    <comment>" + XmlEscape(description) + "</comment>\n"
      "    <icon name=\"" + kIconName + "\"/>\n"
      "    <glob pattern=\"" + XmlEscape("*" + extension) + "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  WriteText(PackagePath(extension), package);
  WriteDesktopEntry();
  RunTool("update-mime-database", mimeDir);
  RunTool("update-desktop-database", applications);
}

void RegisterFileTypes(const std::array<bool, 4>& flags) {
  for (size_t i = 0; i < kFileTypes.size(); ++i) {
    if (flags[i]) {
      RegisterFileType(kFileTypes[i].extension, kFileTypes[i].className,
                       kFileTypes[i].description);
    }
  }
}

}  // namespace FileTypes
