// ROM file types on the desktop: for each extension a shared-mime-info
// package of ours under $XDG_DATA_HOME/mime/packages (the class name is the
// MIME type application/x-<class>, the description its comment), and one
// desktop entry under $XDG_DATA_HOME/applications that opens every type we
// declare with this program. Registering never removes anything.
//
// An extension counts as registered when it is ours today: our package
// declares its glob with exactly that class name, and no other MIME type
// claims the same glob with an equal or higher weight in the user's or the
// system's MIME database ($XDG_DATA_HOME/mime/globs2, then each of
// $XDG_DATA_DIRS/mime/globs2). A program installed later that claims the
// extension more strongly takes it away, and the box shows that.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace FileTypes {

struct FileType {
  const char* extension;
  const char* className;
  const char* description;
};

inline constexpr std::array<FileType, 4> kFileTypes = {{
    {".v64", "DoctorV64Image", "Doctor V64 Image"},
    {".u64", "DoctorV64Image", "Doctor V64 Image"},
    {".n64", "DoctorV64Image", "Doctor V64 Image"},
    {".bin", "CompiledN64Binary", "Compiled N64 Binary"},
}};

// The program's own path, for the desktop entry; set at start-up.
extern std::string programPath;
// From /proc/self/exe; "" when it cannot be read.
std::string FindProgramPath();

bool IsExtensionRegistered(const std::string& extension, const std::string& className);
// One answer per entry of kFileTypes, in its order.
std::array<bool, 4> QueryFileTypes();
// Writes the package of one extension and the desktop entry; the desktop's
// databases are not refreshed (RegisterFileTypes does that once). The
// package's glob weight beats every other type's claim on the extension
// that can be beaten. False when the files could not be written.
bool RegisterFileType(const std::string& extension, const std::string& className,
                      const std::string& description);

// What a registration did, and the one message for the user when
// something went wrong.
struct RegistrationResult {
  bool written = false;                   // at least one package written
  std::string unwritable;                 // a directory that could not be written
  std::vector<std::string> missingTools;  // database tools not installed
  std::vector<std::string> failedTools;   // tools that ran and failed, with their status
  // "" when everything asked for was done.
  std::string Message() const;
};

// Registers every extension whose flag is set, in the table's order, then
// runs update-mime-database and update-desktop-database once each when
// anything was written. Blocks while the tools run.
RegistrationResult RegisterFileTypes(const std::array<bool, 4>& flags);
// The same on a worker thread, so the window stays live while the tools
// run; `done` is called on that thread. Registrations run one after the
// other in the order asked for.
void RegisterFileTypesInBackground(const std::array<bool, 4>& flags,
                                   std::function<void(const RegistrationResult&)> done);
// Waits for every background registration asked for so far (at shutdown,
// and in tests).
void WaitForRegistrations();

// The MIME database directories in their order of precedence: the user's,
// then each of $XDG_DATA_DIRS (/usr/local/share:/usr/share when unset).
std::vector<std::string> MimeDirectories();
// Where an extension's package lives.
std::string PackagePath(const std::string& extension);
std::string DesktopEntryPath();

// One line of a compiled globs2 file: "weight:type:pattern[:flags]".
struct GlobEntry {
  int weight = 50;
  std::string type;
  std::string pattern;  // "__NOGLOBS__": the type's globs of lower directories are dropped
  bool caseSensitive = false;
};
std::vector<GlobEntry> ReadGlobs(const std::string& path);
// The strongest weight with which a type other than `ownType` claims
// "*<extension>" in the databases, or -1 when none does.
int StrongestOtherClaim(const std::string& extension, const std::string& ownType);

}  // namespace FileTypes
