#include "core/symbols.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/host.h"

namespace Symbols {

namespace {

// The table: a doubly linked list, appended at the end and searched from the
// end, so of two symbols at one address the one read last wins. The MAP file
// is read after the COD file and so overrides it.
struct Table {
  Symbol* first = nullptr;
  Symbol* last = nullptr;
};
Table table;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next blank-delimited word from position *at on, or "" at the end.
std::string NextWord(const std::string& line, size_t* at) {
  size_t i = *at;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const size_t start = i;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  *at = i;
  return line.substr(start, i - start);
}

void Add(uint32_t address, std::string name) {
  Symbol* symbol = AddSymbol();
  symbol->address = address;
  symbol->name = std::move(name);
}

// Reads one whole line, however long, without its line feed. Long lines are
// consumed whole so that their tail never turns up as a line of its own.
// False at the end of the file or on a read error.
bool ReadLine(std::FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::getc(file)) != EOF) {
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  return !line->empty() && !std::ferror(file);
}

struct File {
  std::FILE* handle = nullptr;
  ~File() {
    if (handle != nullptr) std::fclose(handle);
  }
};

// A COD line: two characters of any kind, the address as eight hexadecimal
// digits, one separator of any kind, then the name.
std::optional<std::pair<uint32_t, std::string>> ParseCodLine(const std::string& line) {
  if (line.size() < 11) return std::nullopt;
  uint32_t address = 0;
  for (size_t i = 2; i < 10; ++i) {
    const int digit = HexDigit(line[i]);
    if (digit < 0) return std::nullopt;
    address = (address << 4) | static_cast<uint32_t>(digit);
  }
  size_t at = 11;
  std::string name = NextWord(line, &at);
  if (name.empty()) return std::nullopt;
  return std::make_pair(address, std::move(name));
}

// A MAP symbol line: the address as up to eight hexadecimal digits (an 0x in
// front allowed), blanks, the name.
std::optional<std::pair<uint32_t, std::string>> ParseMapLine(const std::string& line) {
  size_t at = 0;
  std::string word = NextWord(line, &at);
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.erase(0, 2);
  if (word.empty() || word.size() > 8) return std::nullopt;
  uint32_t address = 0;
  for (char c : word) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    address = (address << 4) | static_cast<uint32_t>(digit);
  }
  std::string name = NextWord(line, &at);
  if (name.empty()) return std::nullopt;
  return std::make_pair(address, std::move(name));
}

void ShowLoaded(const std::string& path) {
  UI().ShowMessage(path + " successfully loaded\n", "Notice", MessageOwner::None);
}

// Lines that do not parse add no symbol. A read error leaves what was read
// so far but is not announced as a successful load.
void ReadCodFile(std::FILE* file, const std::string& path) {
  std::string line;
  while (ReadLine(file, &line)) {
    if (auto symbol = ParseCodLine(line)) Add(symbol->first, std::move(symbol->second));
  }
  if (!std::ferror(file)) ShowLoaded(path);
}

// Symbols start after the "Address Names" header line and end at the first
// empty line; a file without the header holds none.
void ReadMapFile(std::FILE* file, const std::string& path) {
  std::string line;
  bool header = false;
  while (!header && ReadLine(file, &line)) {
    size_t at = 0;
    const std::string first = NextWord(line, &at);
    header = first == "Address" && NextWord(line, &at) == "Names";
  }
  if (!header) return;
  while (ReadLine(file, &line)) {
    if (line.empty() || line[0] == '\r') break;
    if (auto symbol = ParseMapLine(line)) Add(symbol->first, std::move(symbol->second));
  }
  if (!std::ferror(file)) ShowLoaded(path);
}

// The symbol files share the ROM image's name with their own extension in
// place of the image's. Upper-case extensions come first, as the tools that
// write these files name them, then lower case; the name as it is first,
// then wholly in the extension's case.
std::vector<std::string> Candidates(const std::string& romPath, const std::string& extension) {
  namespace fs = std::filesystem;
  const fs::path rom(romPath);
  const std::string stem = rom.stem().string();
  std::string upperStem = stem, lowerStem = stem, upper = extension, lower = extension;
  for (char& c : upperStem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lowerStem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> names;
  for (const std::string& name :
       {stem + "." + upper, stem + "." + lower, upperStem + "." + upper, lowerStem + "." + lower}) {
    const std::string path = (rom.parent_path() / name).string();
    bool seen = false;
    for (const std::string& p : names) seen = seen || p == path;
    if (!seen) names.push_back(path);
  }
  return names;
}

// The first candidate that opens as a regular file, or none.
bool OpenFirst(const std::vector<std::string>& candidates, File* file, std::string* path) {
  for (const std::string& candidate : candidates) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    file->handle = std::fopen(candidate.c_str(), "r");
    if (file->handle != nullptr) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

void LoadSymbolFiles(const std::string& romPath) {
  ClearSymbols();
  if (romPath.empty()) return;
  {
    File file;
    std::string path;
    if (OpenFirst(Candidates(romPath, "COD"), &file, &path)) ReadCodFile(file.handle, path);
  }
  {
    File file;
    std::string path;
    if (OpenFirst(Candidates(romPath, "MAP"), &file, &path)) ReadMapFile(file.handle, path);
  }
}

const Symbol* FindSymbol(uint32_t address) {
  for (const Symbol* s = table.last; s != nullptr; s = s->previous) {
    if (s->address == address) return s;
  }
  return nullptr;
}

void ClearSymbols() {
  Symbol* s = table.first;
  while (s != nullptr) {
    Symbol* next = s->next;
    delete s;
    s = next;
  }
  table = Table{};
}

Symbol* AddSymbol() {
  Symbol* symbol = new Symbol{nullptr, table.last, 0, std::string()};
  if (table.last != nullptr) table.last->next = symbol;
  else table.first = symbol;
  table.last = symbol;
  return symbol;
}

}  // namespace Symbols
