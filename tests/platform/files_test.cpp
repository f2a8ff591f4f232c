// The file helpers that settings, saves and states are written through;
// outputs that appear whole or not at all, and the working directory's
// fixed-name files, which never follow a link.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// mkdtemp fills in the XXXXXX in place and returns null on failure, which becomes the empty string
// the tests assert against.
std::string FreshDir() {
  char name[] = "/tmp/morvane_files_XXXXXX";
  return mkdtemp(name) != nullptr ? name : "";
}

TEST(Files, AWholeFileIsReplacedOrLeftAsItWas) {
  const std::string dir = FreshDir();
  ASSERT_FALSE(dir.empty());
  // Neither folder exists yet, so the first write has to create both of them.
  const std::string path = dir + "/deep/er/file.bin";
  std::string error;
  ASSERT_TRUE(Files::WriteFileAtomically(path, "first", 5, &error)) << error;
  ASSERT_TRUE(Files::WriteFileAtomically(path, "second!", 7, &error)) << error;
  std::string bytes;
  ASSERT_TRUE(Files::ReadWholeFile(path, &bytes, &error)) << error;
  EXPECT_EQ(bytes, "second!");

  // A folder where the file should go: refused, nothing left behind.
  const std::string folder = dir + "/deep";
  EXPECT_FALSE(Files::WriteFileAtomically(folder, "x", 1, &error));
  EXPECT_NE(error.find(folder), std::string::npos) << error;
  // A file where a folder should be.
  EXPECT_FALSE(Files::MakeDirectories(path + "/inside"));
  EXPECT_FALSE(Files::WriteFileAtomically(path + "/inside/file", "x", 1, &error));
  EXPECT_NE(error.find("inside"), std::string::npos) << error;
  // After both refusals the earlier contents are still there, untouched.
  ASSERT_TRUE(Files::ReadWholeFile(path, &bytes, &error));
  EXPECT_EQ(bytes, "second!");

  EXPECT_FALSE(Files::ReadWholeFile(dir + "/missing", &bytes, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(Files::ReadWholeFile(folder, &bytes, &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  // The whole temporary tree is removed through the shell. The path is single-quoted for that
  // shell.
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(Files, StemDropsTheFolderAndTheLastExtension) {
  // Only the last dot of the file name counts. A dot in a folder name is ignored, and a name whose
  // only dot leads keeps it.
  const std::pair<const char*, const char*> cases[] = {
      {"/roms/Game (U) [!].z64", "Game (U) [!]"},
      {"game.v1.n64", "game.v1"},
      {"/a.b/noextension", "noextension"},
      {".hidden", ".hidden"},
      {"", ""},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(Files::Stem(path), stem) << path;
}


namespace fs = std::filesystem;

// Returns the whole file as raw bytes. A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder sits in the working directory and is named by process id, so runs in parallel do
    // not share it. It is removed first in case an earlier run left it behind.
    dir = fs::current_path() / ("tmp_files_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Counts the folder's entries, which shows whether a temporary output was left next to the real
  // file.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }
  fs::path dir;
};

TEST_F(FilesTest, AnOutputReplacesTheOldFileOnlyWhenCommitted) {
  const fs::path path = dir / "out.bin";
  Put(path, "old");
  {
    Files::OutputFile file;
    ASSERT_TRUE(file.Open(path.string()));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(Read(path), "old") << "untouched while it is written";
    // Dropped without Commit: the old file stays, nothing else is left.
  }
  EXPECT_EQ(Read(path), "old");
  // Dropping the output without Commit removed its temporary file, so out.bin is the only entry
  // left.
  EXPECT_EQ(Entries(), 1u);

  Files::OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read(path), "new");
  // Still one entry after Commit: the written bytes became out.bin, not a second file.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FilesTest, AnOutputGoesThroughALinkAndKeepsTheFilesMode) {
  fs::create_directories(dir / "real");
  Put(dir / "real" / "target", "old");
  ASSERT_EQ(chmod((dir / "real" / "target").c_str(), 0640), 0);
  // The link's target is relative, so it is resolved from the link's own folder.
  fs::create_symlink("real/target", dir / "link");
  Files::OutputFile file;
  ASSERT_TRUE(file.Open((dir / "link").string()));
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit());
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(Read(dir / "real" / "target"), "new");
  struct stat info;
  ASSERT_EQ(stat((dir / "real" / "target").c_str(), &info), 0);
  // The replaced file keeps its 0640 mode rather than taking the mode a new file would get.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, OutputsThatCannotBeWrittenSaySo) {
  struct Case {
    std::string path;
    bool opens;
    std::string error;
  } cases[] = {
      {(dir / "missing" / "x").string(), false, "No such file or directory"},
      {dir.string(), false, "Is a directory"},
      {"/dev/full", true, "No space left on device"},
  };
  for (const Case& c : cases) {
    Files::OutputFile file;
    const bool opened = file.Open(c.path);
    EXPECT_EQ(opened, c.opens) << c.path;
    if (opened) {
      // /dev/full accepts the open, so its failure appears only when the output is committed. The
      // result of Write is not checked here.
      file.Write("x", 1);
      EXPECT_FALSE(file.Commit()) << c.path;
    }
    // Error() holds the system's message text exactly, whether the failure came at Open or at
    // Commit.
    EXPECT_EQ(file.Error(), c.error) << c.path;
  }
}

TEST_F(FilesTest, FixedNameFilesAreAppendedToButNeverThroughALink) {
  const fs::path previous = fs::current_path();
  // OpenForAppendHere takes names in the working directory, so the test moves into its folder and
  // moves back at the end.
  fs::current_path(dir);
  Put("victim", "mine");
  std::string why;
  struct Case {
    const char* what;
    void (*make)();
    const char* why;
  } cases[] = {
      {"a symbolic link", [] { fs::create_symlink("victim", "log"); }, "it is a symbolic link"},
      {"a hard link", [] { fs::create_hard_link("victim", "log"); },
       "it has another name (a hard link)"},
      {"a directory", [] { fs::create_directory("log"); }, "Is a directory"},
      {"a FIFO", [] { mkfifo("log", 0600); }, "it is not a plain file"},
  };
  // Each case makes "log" something other than a plain file with one name, checks the exact reason
  // given, and removes it so the next case starts clean.
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(Files::OpenForAppendHere("log", &why), nullptr) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    fs::remove("log");
  }
  // None of the refusals wrote through to the file the links pointed at.
  EXPECT_EQ(Read("victim"), "mine");
  EXPECT_EQ(Files::OpenForAppendHere("../log", &why), nullptr) << "only names of this directory";

  Put("log", "a");
  // An existing plain file is opened for appending and is not truncated, so "a" followed by "b"
  // reads back as "ab".
  std::FILE* file = Files::OpenForAppendHere("log", &why);
  ASSERT_NE(file, nullptr) << why;
  std::fputs("b", file);
  std::fclose(file);
  EXPECT_EQ(Read("log"), "ab");
  fs::current_path(previous);
}

}  // namespace
