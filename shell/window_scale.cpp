/*
 * Reads and writes the window-scale key file line by line. Load keeps the last valid value of each
 * key, falls back on the defaults and describes each bad value; Save replaces the known keys in
 * place, blanks their repeats, appends any missing, keeps every other line and writes through a
 * temporary file renamed over the old one. Both go through SplitLine, so they agree on which lines
 * hold keys.
 */
#include "shell/window_scale.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/settings.h"
#include "platform/files.h"

namespace WindowScale {

namespace {

constexpr const char* kScaleKey = "scale";
constexpr const char* kIntegerKey = "integer-scaling";

// Strips spaces, tabs and carriage returns, so files with CRLF line ends read the same; an
// all-blank line gives "".
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Splits "key = value"; false for comments, blank lines and lines without
// an equals sign.
bool SplitLine(const std::string& line, std::string* key, std::string* value) {
  const std::string trimmed = Trim(line);
  // Only a leading '#' makes a comment; a '#' after a value stays part of that value.
  if (trimmed.empty() || trimmed[0] == '#') return false;
  // Splits at the first '=', so a value may itself contain '='.
  const size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return false;
  *key = Trim(trimmed.substr(0, equals));
  *value = Trim(trimmed.substr(equals + 1));
  return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  // A missing or unreadable file gives an empty vector.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A null problem discards the text; otherwise each complaint gets the file path and further ones
// go on new lines.
void Complain(std::string* problem, const std::string& text) {
  if (problem == nullptr) return;
  if (!problem->empty()) *problem += "\n";
  *problem += KeyFilePath() + ": " + text;
}

}  // namespace

std::string KeyFilePath() { return Settings::SettingsDirectory() + "/window.conf"; }

Setting Load(std::string* problem) {
  Setting setting;
  for (const std::string& line : ReadLines(KeyFilePath())) {
    std::string key, value;
    if (!SplitLine(line, &key, &value)) continue;
    if (key == kScaleKey) {
      char* end = nullptr;
      // Rejects empty values, trailing characters and anything outside 1 to 4: "2x" leaves end on
      // 'x' and is refused.
      const long factor = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || factor < 1 || factor > 4) {
        // The "using" value is the current one, which an earlier valid line may already have set,
        // since later lines override earlier ones.
        Complain(problem, "scale \"" + value + "\" is not 1, 2, 3 or 4; using " +
                              std::to_string(setting.factor) + ".");
        continue;
      }
      setting.factor = static_cast<int>(factor);
    } else if (key == kIntegerKey) {
      // Exact, case-sensitive matches only.
      if (value == "true" || value == "1") {
        setting.integerScaling = true;
      } else if (value == "false" || value == "0") {
        setting.integerScaling = false;
      } else {
        Complain(problem, "integer-scaling \"" + value + "\" is not true or false; using " +
                              (setting.integerScaling ? "true." : "false."));
      }
    }
  }
  return setting;
}

bool Save(const Setting& setting) {
  const std::string path = KeyFilePath();
  const std::string scale = std::string(kScaleKey) + "=" + std::to_string(setting.factor);
  const std::string integer =
      std::string(kIntegerKey) + "=" + (setting.integerScaling ? "true" : "false");
  std::vector<std::string> lines = ReadLines(path);
  // The heading comment is added only when the file is missing or empty.
  if (lines.empty()) lines.push_back("# Project Morvane: the window's picture scale (1 to 4).");
  bool scaleWritten = false;
  bool integerWritten = false;
  for (std::string& line : lines) {
    std::string key, value;
    if (!SplitLine(line, &key, &value)) continue;
    if (key == kScaleKey) {
      // The first line of a key takes the new value; later duplicates become empty lines, so each
      // key ends up written once.
      line = scaleWritten ? "" : scale;
      scaleWritten = true;
    } else if (key == kIntegerKey) {
      line = integerWritten ? "" : integer;
      integerWritten = true;
    }
  }
  if (!scaleWritten) lines.push_back(scale);
  if (!integerWritten) lines.push_back(integer);

  std::ostringstream text;
  for (const std::string& line : lines) text << line << "\n";
  if (!Files::MakeDirectories(Settings::SettingsDirectory())) return false;
  const std::string temporary = path + ".new";
  {
    // Binary mode writes the "\n" endings as they are.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text.str();
    out.flush();
    // The flush makes a write error such as a full disk show before the rename, so a failed write
    // never replaces the old file.
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  // If the rename fails, the temporary copy is removed and the old file is left as it was.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace WindowScale
