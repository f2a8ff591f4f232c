/*
 * Tests the table from Linux evdev key codes to one-byte key codes, and the names of those codes.
 * Extended keys come out with 0x80 added to the code of the key they share a scan code with, and
 * evdev codes that lead to no key give 0. The last test ties the two tables together: every named
 * code must be reached by some evdev code below 256.
 */
#include "input/key_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Input::KeyCodeFromEvdev;
using Input::KeyName;

// The key field is only a label printed when a row fails.
struct EvdevRow {
  const char* key;
  uint32_t evdev;
  uint8_t code;
};

// The keys of the default mapping, the extended keys (which the kernel
// numbers apart from their scan codes), Alt and Enter.
constexpr EvdevRow kEvdevRows[] = {
    {"Right Control", 97, 0x9D}, {"Right Shift", 54, 0x36}, {"Slash", 53, 0x35},
    {"[", 26, 0x1A},            {"]", 27, 0x1B},           {"Enter", 28, 0x1C},
    {"I", 23, 0x17},            {"J", 36, 0x24},           {"L", 38, 0x26},
    {"K", 37, 0x25},            {"Up", 103, 0xC8},         {"Left", 105, 0xCB},
    {"Right", 106, 0xCD},       {"Down", 108, 0xD0},       {"Left Alt", 56, 0x38},
    {"Right Alt", 100, 0xB8},   {"Numpad Enter", 96, 0x9C}, {"Left Control", 29, 0x1D},
    {"Escape", 1, 0x01},        {"F11", 87, 0x57},         {"F12", 88, 0x58},
    {"Numpad /", 98, 0xB5},     {"Home", 102, 0xC7},       {"Page Down", 109, 0xD1},
    {"Delete", 111, 0xD3},      {"Left Meta", 125, 0xDB},  {"Right Meta", 126, 0xDC},
    {"Menu", 127, 0xDD},        {"Numpad =", 117, 0x8D},   {"F13", 183, 0x64},
    {"no key 84", 84, 0},       {"Zenkaku", 85, 0},        {"reserved 0", 0, 0},
    {"KEY_UNKNOWN", 240, 0},
};

// For example Right Control gives 0x1D + 0x80 = 0x9D and Up gives 0x48 + 0x80 = 0xC8, while evdev
// 84 and 240 give 0.
TEST(KeyTable, EvdevCodesMapToKeyCodes) {
  for (const EvdevRow& row : kEvdevRows) {
    EXPECT_EQ(KeyCodeFromEvdev(row.evdev), row.code) << row.key;
  }
}

struct NameRow {
  uint8_t code;
  const char* name;
};

// Codes without a name give an empty string, among them 0x00, 0x54 and 0xFF.
constexpr NameRow kNameRows[] = {
    {0x01, "Escape"},         {0x0B, "0"},          {0x0C, "- (Minus)"},
    {0x2B, "\\"},             {0x34, ". (Period)"}, {0x35, "/ (Slash)"},
    {0x37, "* (Keypad)"},     {0x53, ". (Numpad)"}, {0x66, "F15"},
    {0x9C, "Enter (Numpad)"}, {0x9D, "Right Control"}, {0xB5, "/ (Keypad)"},
    {0xB8, "Right Alt"},      {0xC8, "Up Arrow"},   {0xD1, "PgDn"},
    {0xDD, "AppMenu"},        {0x00, ""},           {0x54, ""},
    {0x56, ""},               {0x73, ""},           {0xC5, ""},
    {0xFF, ""},
};

TEST(KeyTable, Names) {
  for (const NameRow& row : kNameRows) {
    EXPECT_STREQ(KeyName(row.code), row.name) << std::hex << int(row.code);
  }
}

// A named key that no kernel key code reaches could never be pressed.
// Only the keys of NEC's Japanese keyboards have no Linux key code.
TEST(KeyTable, EveryNamedKeyOfAPcKeyboardCanBePressed) {
  // Marks each key code that at least one evdev code from 0 to 255 produces.
  bool reached[256] = {};
  for (uint32_t evdev = 0; evdev < 256; ++evdev) reached[KeyCodeFromEvdev(evdev)] = true;
  // Code 0 is skipped because it is where unmapped evdev codes land, so it is reached without
  // naming a key.
  for (int code = 1; code < 256; ++code) {
    const bool necOnly = code >= 0x90 && code <= 0x97;
    if (*KeyName(code) == '\0' || necOnly) continue;
    EXPECT_TRUE(reached[code]) << KeyName(code);
  }
}

}  // namespace
