// ROM file types on the desktop: for each extension a shared-mime-info
// package of ours under $XDG_DATA_HOME/mime/packages (the class name is the
// MIME type application/x-<class>, the description its comment), and one
// desktop entry under $XDG_DATA_HOME/applications that opens every
// registered type with this program. An extension is registered when our
// package for it owns its glob with exactly that class name. Registering
// never removes anything.
#pragma once

#include <array>
#include <string>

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
void RegisterFileType(const std::string& extension, const std::string& className,
                      const std::string& description);
// Registers every extension whose flag is set, in the table's order.
void RegisterFileTypes(const std::array<bool, 4>& flags);

// $XDG_DATA_HOME, or ~/.local/share.
std::string DataHome();
// Where an extension's package lives.
std::string PackagePath(const std::string& extension);
std::string DesktopEntryPath();

}  // namespace FileTypes
