// The file helpers that settings, saves and states are written through.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string FreshDir() {
  char name[] = "/tmp/morvane_files_XXXXXX";
  return mkdtemp(name) != nullptr ? name : "";
}

TEST(Files, AWholeFileIsReplacedOrLeftAsItWas) {
  const std::string dir = FreshDir();
  ASSERT_FALSE(dir.empty());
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
  ASSERT_TRUE(Files::ReadWholeFile(path, &bytes, &error));
  EXPECT_EQ(bytes, "second!");

  EXPECT_FALSE(Files::ReadWholeFile(dir + "/missing", &bytes, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(Files::ReadWholeFile(folder, &bytes, &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(Files, StemDropsTheFolderAndTheLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/roms/Game (U) [!].z64", "Game (U) [!]"},
      {"game.v1.n64", "game.v1"},
      {"/a.b/noextension", "noextension"},
      {".hidden", ".hidden"},
      {"", ""},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(Files::Stem(path), stem) << path;
}

}  // namespace
