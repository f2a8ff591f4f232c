// ROM file types on the desktop: our packages and desktop entry, who owns
// an extension in the MIME databases, and the database tools run once per
// registration (stand-ins on PATH that note each run).
#include "shell/file_types.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using TestSupport::ReadFile;

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TestSupport::TempDir("file_types");
    data = root + "/data";
    system = root + "/system";
    tools = root + "/bin";
    runs = root + "/runs.log";
    std::filesystem::create_directories(tools);
    // PATH is kept for TearDown. An unset PATH is kept as the empty string.
    savedPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DATA_DIRS", system.c_str(), 1);
    setenv("PATH", tools.c_str(), 1);
    // The program path contains a space, so the desktop entry's Exec line has to quote it.
    FileTypes::programPath = "/opt/morvane dev/bin/morvan";
  }
  // Background registrations are waited for first, so no worker looks tools up on PATH after it is
  // restored.
  void TearDown() override {
    FileTypes::WaitForRegistrations();
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
  }

  // A stand-in for a database tool: notes its name and argument, and
  // ends with `status`.
  void InstallTool(const std::string& name, int status = 0) {
    // The script appends "<name> <first argument>" to runs.log and exits with the given status.
    // chmod 0755 makes it runnable through PATH.
    const std::string path = tools + "/" + name;
    WriteText(path, "#!/bin/sh\necho \"" + name + " $1\" >> '" + runs + "'\nexit " +
                        std::to_string(status) + "\n");
    chmod(path.c_str(), 0755);
  }
  void InstallBothTools() {
    InstallTool("update-mime-database");
    InstallTool("update-desktop-database");
  }
  // Lines of runs.log in the order the tools ran.
  std::vector<std::string> Runs() {
    std::vector<std::string> lines;
    std::istringstream in(Text(runs));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // globs2 lines have the form weight:type:pattern, with an optional :cs flag.
  void SystemGlobs(const std::string& lines) { WriteText(system + "/mime/globs2", lines); }

  std::string root, data, system, tools, runs, savedPath;
};

TEST_F(FileTypesTest, RegisteringOnlyTheGivenExtensionsRunsEachToolOnce) {
  InstallBothTools();
  // The four flags stand for four extensions in a fixed order. Index 3 is .bin and index 1 is
  // .u64, as the later tests show.
  EXPECT_EQ(FileTypes::QueryFileTypes(), (std::array<bool, 4>{false, false, false, false}));
  // Two extensions are asked for. written reports that the packages were stored, and an empty
  // Message means the tools also ran without trouble.
  FileTypes::RegistrationResult result = FileTypes::RegisterFileTypes({true, false, true, false});
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.Message(), "");
  EXPECT_EQ(FileTypes::QueryFileTypes(), (std::array<bool, 4>{true, false, true, false}));
  // Two packages written, each database rebuilt once.
  EXPECT_EQ(Runs(),
            (std::vector<std::string>{"update-mime-database " + data + "/mime",
                                      "update-desktop-database " + data + "/applications"}));

  // Registering .bin alone leaves the others as they are, and an unset
  // flag never unregisters.
  FileTypes::RegisterFileTypes({false, false, false, true});
  // The flags only add registrations: the two earlier extensions stay registered beside .bin.
  EXPECT_EQ(FileTypes::QueryFileTypes(), (std::array<bool, 4>{true, false, true, true}));

  const std::string entry = Text(FileTypes::DesktopEntryPath());
  // The program path is quoted because of its space, and %f passes the chosen file.
  EXPECT_NE(entry.find("Exec=\"/opt/morvane dev/bin/morvan\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/x-DoctorV64Image;application/x-CompiledN64Binary;\n"),
            std::string::npos)
      << entry;

  // Nothing asked for: nothing written, no tool run.
  std::filesystem::remove(runs);
  // With all flags false, result.written is false and Runs stays empty.
  result = FileTypes::RegisterFileTypes({false, false, false, false});
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(FileTypesTest, ClassNameMustMatchExactly) {
  // The class name is stored exactly as given, so the lookup must use the same case.
  ASSERT_TRUE(FileTypes::RegisterFileType(".v64", "doctorv64image", "Doctor V64 Image"));
  EXPECT_FALSE(FileTypes::IsExtensionRegistered(".v64", "DoctorV64Image"));
  EXPECT_TRUE(FileTypes::IsExtensionRegistered(".v64", "doctorv64image"));
  // A package of ours with garbage in it is not a registration.
  TestSupport::WriteFile(FileTypes::PackagePath(".u64"), {'<', 'x', '"'});
  EXPECT_FALSE(FileTypes::IsExtensionRegistered(".u64", "DoctorV64Image"));
}

// Whether our package owns "*.n64" when other types claim it too.
TEST_F(FileTypesTest, AnExtensionClaimedByAnotherProgramIsNotOurs) {
  // Ownership goes to the strictly highest weight for the pattern. An equal claim wins over ours,
  // and a package without a weight loses even to the usual weight-50 claim. Patterns match without
  // regard to case unless flagged :cs. A __NOGLOBS__ line in the user's database drops that type's
  // system claims. Lines with a bad or out-of-range weight or empty fields are ignored.
  const std::string ours = "application/x-DoctorV64Image";
  struct Case {
    const char* what;
    const char* userGlobs;    // the user's compiled database
    const char* systemGlobs;  // the system's
    int ourWeight;            // in our package; 0: no weight written (older packages)
    bool registered;
  } cases[] = {
      {"nobody else", "", "", 60, true},
      {"our own entries in the user's database", "60:application/x-DoctorV64Image:*.n64\n", "", 60,
       true},
      {"a weaker claim", "", "50:application/x-n64-rom:*.n64\n", 60, true},
      {"an equal claim", "", "60:application/x-n64-rom:*.n64\n", 60, false},
      {"an older package of ours against the usual claim", "", "50:application/x-n64-rom:*.n64\n",
       0, false},
      {"a stronger claim", "", "80:application/x-n64-rom:*.n64\n", 60, false},
      {"in other letters", "", "90:application/x-n64-rom:*.N64\n", 60, false},
      {"case-sensitive in other letters", "", "90:application/x-n64-rom:*.N64:cs\n", 60, true},
      {"another extension", "", "90:application/x-other:*.n640\n", 60, true},
      {"dropped by the user's database", "0:application/x-n64-rom:__NOGLOBS__\n",
       "90:application/x-n64-rom:*.n64\n", 60, true},
      {"the user's database claims it", "70:application/x-n64-rom:*.n64\n", "", 60, false},
      {"damaged lines are skipped", "", "x:application/x-n64-rom:*.n64\n101:a/b:*.n64\n:::\n", 60,
       true},
  };
  for (const Case& c : cases) {
    // Each case starts from empty user and system directories, so nothing left by the previous
    // case affects it.
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(system);
    WriteText(data + "/mime/globs2", c.userGlobs);
    SystemGlobs(c.systemGlobs);
    // A weight of 0 writes no weight attribute, as older packages did.
    const std::string weight =
        c.ourWeight == 0 ? "" : " weight=\"" + std::to_string(c.ourWeight) + "\"";
    WriteText(FileTypes::PackagePath(".n64"), "<mime-info><mime-type type=\"" + ours +
                                                  "\"><glob pattern=\"*.n64\"" + weight +
                                                  "/></mime-type></mime-info>\n");
    // Streaming c.what names the failing case in the output.
    EXPECT_EQ(FileTypes::IsExtensionRegistered(".n64", "DoctorV64Image"), c.registered) << c.what;
  }
}

// In these numbers each written weight is 10 above the strongest other claim: 50 becomes 60 for
// .n64 and 85 becomes 95 for .bin. Nothing can go above 100, so .u64 stays with the other type.
TEST_F(FileTypesTest, RegisteringOutweighsTheOtherClaims) {
  InstallBothTools();
  SystemGlobs(
      "50:application/x-n64-rom:*.n64\n85:application/x-cd-image:*.bin\n"
      "100:application/x-stubborn:*.u64\n");
  FileTypes::RegisterFileTypes({true, true, true, true});
  // .u64 is claimed with the highest weight there is, so it stays theirs.
  EXPECT_EQ(FileTypes::QueryFileTypes(), (std::array<bool, 4>{true, false, true, true}));
  EXPECT_NE(Text(FileTypes::PackagePath(".n64")).find("weight=\"60\""), std::string::npos);
  EXPECT_NE(Text(FileTypes::PackagePath(".bin")).find("weight=\"95\""), std::string::npos);
  // A program installed later with a stronger claim takes the extension.
  SystemGlobs("70:application/x-n64-rom:*.n64\n");
  EXPECT_FALSE(FileTypes::IsExtensionRegistered(".n64", "DoctorV64Image"));
}

TEST_F(FileTypesTest, WhatWentWrongIsOneMessage) {
  struct Case {
    const char* what;
    bool mimeTool, desktopTool;
    int desktopStatus;
    bool unwritable;
    // Each run is written with its paths relative to the data directory; the loop below puts the
    // real directory in.
    std::vector<std::string> runs;  // relative to the data directory
    std::string message;
  } cases[] = {
      {"all there",
       true,
       true,
       0,
       false,
       {"update-mime-database /mime", "update-desktop-database /applications"},
       ""},
      {"no desktop tool",
       true,
       false,
       0,
       false,
       {"update-mime-database /mime"},
       "The file types were saved, but update-desktop-database (desktop-file-utils) is not "
       "installed, so the desktop may not open them with Project Morvane until its databases "
       "are updated."},
      {"neither tool",
       false,
       false,
       0,
       false,
       {},
       "The file types were saved, but update-mime-database (shared-mime-info) and "
       "update-desktop-database (desktop-file-utils) are not installed, so the desktop may not "
       "open them with Project Morvane until its databases are updated."},
      {"a tool that fails",
       false,
       true,
       3,
       false,
       {"update-desktop-database /applications"},
       "The file types were saved, but update-mime-database (shared-mime-info) is not installed "
       "and update-desktop-database (exit status 3) failed, so the desktop may not open them "
       "with Project Morvane until its databases are updated."},
      {"nowhere to write", true, true, 0, true, {}, ""},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh tools directory and log, so only the tools that case installs can be
    // found.
    std::filesystem::remove_all(tools);
    std::filesystem::create_directories(tools);
    std::filesystem::remove(runs);
    std::filesystem::remove_all(data);
    if (c.mimeTool) InstallTool("update-mime-database");
    if (c.desktopTool) InstallTool("update-desktop-database", c.desktopStatus);
    std::string home = data;
    // When unwritable, XDG_DATA_HOME lies under a regular file, so creating directories there
    // fails even for a privileged user.
    if (c.unwritable) {
      // A file where the data directory's parent should be: no directory
      // can be made there, whoever runs the test.
      WriteText(root + "/a-file", "");
      home = root + "/a-file/share";
      setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    const FileTypes::RegistrationResult result =
        FileTypes::RegisterFileTypes({false, false, true, false});
    std::vector<std::string> expectedRuns;
    // The directory is put after the first space: "update-mime-database /mime" becomes
    // "update-mime-database " + home + "/mime".
    for (const std::string& run : c.runs) {
      const size_t blank = run.find(' ');
      expectedRuns.push_back(run.substr(0, blank + 1) + home + run.substr(blank + 1));
    }
    EXPECT_EQ(Runs(), expectedRuns) << c.what;
    // An unwritable directory gives its own message naming that directory, in place of the case's
    // message.
    const std::string message =
        c.unwritable ? "The file types could not be registered: " + home + " cannot be written."
                     : c.message;
    EXPECT_EQ(result.Message(), message) << c.what;
    // Missing or failing tools still count as written; only the unwritable case writes nothing.
    EXPECT_EQ(result.written, !c.unwritable) << c.what;
    // Restores the data directory, which the unwritable case had changed.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
}

// Two background registrations run one after the other, in the order they were queued. Each
// callback sees the databases as they stand after its own registration.
TEST_F(FileTypesTest, BackgroundRegistrationsRunInTurnAndReport) {
  InstallBothTools();
  std::vector<std::array<bool, 4>> seen;  // written by the workers, one at a time
  auto note = [&seen](const FileTypes::RegistrationResult&) {
    seen.push_back(FileTypes::QueryFileTypes());
  };
  FileTypes::RegisterFileTypesInBackground({false, false, false, true}, note);
  FileTypes::RegisterFileTypesInBackground({true, false, false, false}, note);
  // The workers write to seen, so it is only read after WaitForRegistrations returns.
  FileTypes::WaitForRegistrations();
  EXPECT_EQ(seen, (std::vector<std::array<bool, 4>>{{false, false, false, true},
                                                    {true, false, false, true}}));
  // Each registration rebuilt both databases.
  const std::vector<std::string> once = {"update-mime-database " + data + "/mime",
                                         "update-desktop-database " + data + "/applications"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  // Each registration ran both tools, so the log holds the pair twice, in order.
  EXPECT_EQ(Runs(), twice);
}

TEST(MimeDirectoriesTest, UserFirstThenTheDataDirectories) {
  setenv("XDG_DATA_HOME", "/home/me/.local/share", 1);
  // A trailing slash is trimmed ("/opt/share/" gives "/opt/share/mime"), and the relative entry
  // and the empty one are skipped.
  setenv("XDG_DATA_DIRS", "/opt/share/:relative::/usr/share", 1);
  EXPECT_EQ(FileTypes::MimeDirectories(),
            (std::vector<std::string>{"/home/me/.local/share/mime", "/opt/share/mime",
                                      "/usr/share/mime"}));
  unsetenv("XDG_DATA_DIRS");
  // Without XDG_DATA_DIRS the defaults are /usr/local/share and then /usr/share, after the user's
  // directory.
  EXPECT_EQ(FileTypes::MimeDirectories(),
            (std::vector<std::string>{"/home/me/.local/share/mime", "/usr/local/share/mime",
                                      "/usr/share/mime"}));
  // These tests are not in the fixture, so they clear the variables themselves.
  unsetenv("XDG_DATA_HOME");
}

TEST(ProgramPathTest, FromProc) {
  // The expected file name is that of the running test executable, and the path must be absolute.
  const std::string path = FileTypes::FindProgramPath();
  EXPECT_EQ(std::filesystem::path(path).filename(), "shell_core_test");
  EXPECT_TRUE(std::filesystem::path(path).is_absolute());
}

}  // namespace
