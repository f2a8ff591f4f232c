// The symbol files beside a ROM image: where they are looked for, how COD and
// MAP lines read, which name wins, and what odd files do.
#include "core/symbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/user_interface.h"

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch directory under the current path, named after the test, plus an
// empty symbol table before and after it. Messages go to a headless interface so Notices can
// inspect what a load reported.
class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The interface is installed before any load, so every notice a test triggers is captured.
    TestSupport::SetUi(&ui_);
    Symbols::ClearSymbols();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One directory per test name keeps one test's symbol files out of another test's search.
    dir_ = fs::current_path() / ("tmp_symbols_" + std::string(info->name()));
    // Files left by an earlier run of the same test are removed before it starts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    Symbols::ClearSymbols();
    TestSupport::SetUi(nullptr);
  }

  // Writes a file (directories created) and returns its path.
  std::string Write(const std::string& relative, const std::string& content) {
    // Parent directories are created first, so a test can write into a fresh subdirectory in one
    // call.
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" endings and NUL bytes exactly as given, which the CRLF and
    // garbled-file cases rely on.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // Only the symbol files are ever written; the ROM paths built here point at files that do not
  // exist.
  std::string Path(const std::string& relative) { return (dir_ / relative).string(); }

  static std::string NameAt(uint32_t address) {
    const Symbols::Symbol* symbol = Symbols::FindSymbol(address);
    return symbol != nullptr ? symbol->name : "<none>";
  }

  // Every symbol in the table, oldest first.
  static std::vector<std::pair<uint32_t, std::string>> All() {
    // A probe at the end gives the way back through the list; it is
    // removed with the rest at TearDown.
    const Symbols::Symbol* probe = Symbols::AddSymbol();
    // The walk starts at the probe's predecessor, so the probe itself is never listed.
    std::vector<std::pair<uint32_t, std::string>> all;
    for (const Symbols::Symbol* s = probe->previous; s != nullptr; s = s->previous) {
      // The list is walked newest to oldest and each entry is inserted at the front, so the result
      // reads oldest first. For a table holding a then b, b goes in first and a lands before it,
      // giving {a, b}.
      all.insert(all.begin(), {s->address, s->name});
    }
    return all;
  }

  // Every captured message must be an owner-less "Notice"; the texts come back in the order they
  // were shown.
  std::vector<std::string> Notices() {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) {
      EXPECT_EQ(m.caption, "Notice");
      EXPECT_EQ(m.owner, MessageOwner::None);
      texts.push_back(m.text);
    }
    return texts;
  }

  HeadlessUserInterface ui_{false};
  fs::path dir_;
};

using Pairs = std::vector<std::pair<uint32_t, std::string>>;

// A COD line is two characters of prefix, eight hex digits, one separator character, optional
// whitespace, then a name that ends at whitespace. So "  0000ABCD;\t  lower_tail  ignored words"
// gives 0x0000ABCD and lower_tail. "80005000 name_without_prefix" loses "80" as its prefix, which
// leaves "005000 n" as the address, and that is not hex.
TEST_F(SymbolsTest, CodLinesAreTwoCharactersAddressSeparatorName) {
  const std::string cod = Write("GAME.COD",
                                "  80000400:main\n"
                                "xx80001000 second\n"
                                "  80002000:crlf\r\n"
                                "  0000ABCD;\t  lower_tail  ignored words\n"
                                // lines that do not parse add nothing
                                "  8000zz00:bad\n"
                                "short\n"
                                "\n"
                                "  80003000:\n"
                                "  80004000:   \r\n"
                                "80005000 name_without_prefix\n"  // no two-character prefix
                                "  80006000:last_without_line_feed");
  // The image path only names where to look; GAME.COD is found beside it.
  Symbols::LoadSymbolFiles(Path("GAME.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000400, "main"},
                          {0x80001000, "second"},
                          {0x80002000, "crlf"},
                          {0x0000ABCD, "lower_tail"},
                          {0x80006000, "last_without_line_feed"}}));
  // A single notice, the COD path followed by " successfully loaded\n", is all a good load
  // reports.
  EXPECT_EQ(Notices(), std::vector<std::string>{cod + " successfully loaded\n"});
}

// Symbols are read only after a header line holding both "Address" and "Names", and stop at the
// first empty line, "\r\n" included. Short addresses are allowed ("400" gives 0x400), and so are
// an optional 0x, leading spaces and a tab separator. Nine digits, non-hex text or a missing name
// are rejected.
TEST_F(SymbolsTest, MapSymbolsLieBetweenHeaderAndEmptyLine) {
  const std::string map = Write("GAME.MAP",
                                "Linker map of GAME\n"
                                " 80000000 before_header\n"
                                "Address Name list\n"  // not the header
                                "  Address   Names\r\n"
                                "80000400 main\n"
                                " 0x80000500\tother\n"
                                "400 short_address\n"
                                "nothex name\n"
                                "800004000 nine_digits\n"
                                "80000600\n"
                                "\r\n"
                                "80000700 after_empty_line\n");
  Symbols::LoadSymbolFiles(Path("GAME.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000400, "main"}, {0x80000500, "other"}, {0x400, "short_address"}}));
  EXPECT_EQ(Notices(), std::vector<std::string>{map + " successfully loaded\n"});
}

// "Address" and "Names" on separate lines do not make a header, so nothing loads and no notice is
// shown.
TEST_F(SymbolsTest, MapWithoutHeaderGivesNothingAndNoNotice) {
  Write("GAME.MAP", "80000400 main\nAddress\nNames\n");
  Symbols::LoadSymbolFiles(Path("GAME.z64"));
  EXPECT_TRUE(All().empty());
  EXPECT_TRUE(Notices().empty());
}

// Both files are read, with the MAP name taking an address the COD also names. The COD-only symbol
// stays, and each file gives its own notice.
TEST_F(SymbolsTest, MapNameWinsOverCodNameAtTheSameAddress) {
  Write("GAME.COD", "  80000400:from_cod\n  80000800:only_cod\n");
  Write("GAME.MAP", "Address Names\n80000400 from_map\n");
  Symbols::LoadSymbolFiles(Path("GAME.z64"));
  EXPECT_EQ(NameAt(0x80000400), "from_map");
  EXPECT_EQ(NameAt(0x80000800), "only_cod");
  EXPECT_EQ(Notices().size(), 2u);
}

// Dots in directory names are not the image's extension.
TEST_F(SymbolsTest, FilesAreFoundBesideTheImageWhateverTheDirectoriesAreCalled) {
  // Only the last extension of the file name is replaced by .COD; a name without one gets .COD
  // appended.
  struct Layout {
    const char* rom;
    const char* cod;
  };
  const Layout layouts[] = {
      {"roms.v2/GAME.z64", "roms.v2/GAME.COD"},
      {".local/share/GAME.v64", ".local/share/GAME.COD"},
      {"roms.v2/GAME", "roms.v2/GAME.COD"},            // no extension: appended
      {"roms.v2/GAME.v1.z64", "roms.v2/GAME.v1.COD"},  // only the last extension
  };
  // Where a search from the first dot of the whole path would look.
  Write("roms.COD", "  80000400:wrong_place\n");
  // These decoys sit where a search from the path's first dot would land: "roms.COD" for
  // "roms.v2/…" and ".COD" for ".local/…".
  Write(".COD", "  80000400:wrong_place\n");
  for (const Layout& l : layouts) {
    Write(l.cod, "  80000400:right_place\n");
    Symbols::LoadSymbolFiles(Path(l.rom));
    EXPECT_EQ(All(), (Pairs{{0x80000400, "right_place"}})) << l.rom;
    // Two layouts share roms.v2/GAME.COD, so each one's file is removed before the next is
    // written.
    fs::remove(Path(l.cod));
  }
}

// The image's base name is tried wholly in upper case first, then as given, so "Game.z64" finds
// GAME.MAP. When both cases exist, only the upper-case file is read.
TEST_F(SymbolsTest, UpperCaseNamesComeFirstThenLowerCase) {
  // Only lower-case files beside an image with a lower-case name.
  Write("lower/game.cod", "  80000400:lower_cod\n");
  Write("lower/game.map", "Address Names\n80000800 lower_map\n");
  Symbols::LoadSymbolFiles(Path("lower/game.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000400, "lower_cod"}, {0x80000800, "lower_map"}}));

  // Both cases present: the upper-case file alone is read.
  Write("both/GAME.COD", "  80000400:upper\n");
  Write("both/GAME.cod", "  80000400:lower\n  80000404:lower_only\n");
  Symbols::LoadSymbolFiles(Path("both/GAME.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000400, "upper"}}));

  // A mixed-case image finds files named wholly in upper case.
  Write("mixed/GAME.MAP", "Address Names\n80000400 upper_map\n");
  Symbols::LoadSymbolFiles(Path("mixed/Game.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000400, "upper_map"}}));
}

// An over-long line is one line: its tail never reads as a second one.
TEST_F(SymbolsTest, OverLongLinesAreConsumedWhole) {
  // The 300-character name must come back whole, not cut at any length limit.
  const std::string longName(300, 'n');
  std::string splitCod = "  80000500:first ";
  // Padding to 255 characters puts the bogus entry at offset 255. A reader that stopped mid-line
  // there would take it as a line of its own.
  splitCod.resize(255, ' ');
  splitCod += "  80000600:bogus";
  std::string splitMap = "80000700 first_map ";
  splitMap.resize(255, ' ');
  splitMap += "80000800 bogus_map";
  Write("GAME.COD", "  80000400:" + longName + "\n" + splitCod + "\n  80000900:next\n");
  Write("GAME.MAP", "Address Names\n" + splitMap + "\n80000A00 next_map\n");
  Symbols::LoadSymbolFiles(Path("GAME.z64"));
  // COD symbols come before MAP symbols because the COD file is loaded first and All lists the
  // oldest entry first.
  EXPECT_EQ(All(), (Pairs{{0x80000400, longName},
                          {0x80000500, "first"},
                          {0x80000900, "next"},
                          {0x80000700, "first_map"},
                          {0x80000A00, "next_map"}}));
}

// A missing directory and an empty path both load nothing and show nothing.
TEST_F(SymbolsTest, MissingAndOddFilesAreSkippedQuietly) {
  Symbols::LoadSymbolFiles(Path("nothing/GAME.z64"));
  EXPECT_TRUE(All().empty());
  Symbols::LoadSymbolFiles("");
  EXPECT_TRUE(All().empty());
  EXPECT_TRUE(Notices().empty());

  // A directory by the upper-case name is no file: the lower-case one is read.
  fs::create_directories(Path("dir/GAME.COD"));
  Write("dir/GAME.cod", "  80000400:from_file\n");
  Symbols::LoadSymbolFiles(Path("dir/GAME.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000400, "from_file"}}));

  // Garbled bytes, NULs included, load without harm.
  std::string garbage;
  // 7919 is odd, so (i * 7919 + 13) & 0xFF steps through all 256 byte values in every 256 steps,
  // NUL included, 16 times over.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  Write("garbled/GAME.COD", garbage);
  Write("garbled/GAME.MAP", "Address Names\n" + garbage);
  Symbols::LoadSymbolFiles(Path("garbled/GAME.z64"));
  // Garbage may or may not yield symbols; whatever does load must have a non-empty name with no
  // whitespace or NUL in it.
  for (const auto& [address, name] : All()) {
    EXPECT_FALSE(name.empty());
    // The explicit length 5 is needed so the NUL is part of the search set; a plain literal would
    // stop before it.
    EXPECT_EQ(name.find_first_of(std::string(" \t\r\n\0", 5)), std::string::npos);
  }
}

// A second load replaces the whole table rather than adding to it, and ClearSymbols leaves
// FindSymbol with nothing to find.
TEST_F(SymbolsTest, LoadingReplacesTheTableAndClearEmptiesIt) {
  Write("a/GAME.COD", "  80000400:from_a\n");
  Write("b/GAME.COD", "  80000800:from_b\n");
  Symbols::LoadSymbolFiles(Path("a/GAME.z64"));
  EXPECT_EQ(NameAt(0x80000400), "from_a");
  Symbols::LoadSymbolFiles(Path("b/GAME.z64"));
  EXPECT_EQ(All(), (Pairs{{0x80000800, "from_b"}}));
  Symbols::ClearSymbols();
  EXPECT_EQ(Symbols::FindSymbol(0x80000800), nullptr);
  EXPECT_TRUE(All().empty());
}

// AddSymbol appends a zeroed entry linked to its predecessor. FindSymbol returns the newest entry
// at an address, so a later duplicate hides an earlier one.
TEST_F(SymbolsTest, AddedSymbolsAreFoundNewestFirst) {
  Symbols::Symbol* first = Symbols::AddSymbol();
  EXPECT_EQ(first->address, 0u);
  EXPECT_TRUE(first->name.empty());
  first->address = 0x1000;
  first->name = "first";
  Symbols::Symbol* second = Symbols::AddSymbol();
  second->address = 0x1000;
  second->name = "second";
  EXPECT_EQ(Symbols::FindSymbol(0x1000), second);
  EXPECT_EQ(second->previous, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(Symbols::FindSymbol(0x1004), nullptr);
}

}  // namespace
