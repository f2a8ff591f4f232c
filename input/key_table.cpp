#include "input/key_table.h"

#include <array>

namespace Input {

namespace {

struct Named {
  uint8_t code;
  const char* name;
};

constexpr Named kNames[] = {
    {0x01, "Escape"},       {0x02, "1"},           {0x03, "2"},
    {0x04, "3"},            {0x05, "4"},           {0x06, "5"},
    {0x07, "6"},            {0x08, "7"},           {0x09, "8"},
    {0x0A, "9"},            {0x0B, "0"},           {0x0C, "- (Minus)"},
    {0x0D, "="},            {0x0E, "Backspace"},   {0x0F, "Tab"},
    {0x10, "Q"},            {0x11, "W"},           {0x12, "E"},
    {0x13, "R"},            {0x14, "T"},           {0x15, "Y"},
    {0x16, "U"},            {0x17, "I"},           {0x18, "O"},
    {0x19, "P"},            {0x1A, "["},           {0x1B, "]"},
    {0x1C, "Enter"},        {0x1D, "Left Control"}, {0x1E, "A"},
    {0x1F, "S"},            {0x20, "D"},           {0x21, "F"},
    {0x22, "G"},            {0x23, "H"},           {0x24, "J"},
    {0x25, "K"},            {0x26, "L"},           {0x27, ";"},
    {0x28, "'"},            {0x29, "`"},           {0x2A, "Left Shift"},
    {0x2B, "\\"},           {0x2C, "Z"},           {0x2D, "X"},
    {0x2E, "C"},            {0x2F, "V"},           {0x30, "B"},
    {0x31, "N"},            {0x32, "M"},           {0x33, ","},
    {0x34, ". (Period)"},   {0x35, "/ (Slash)"},   {0x36, "Right Shift"},
    {0x37, "* (Keypad)"},   {0x38, "Left Alt"},    {0x39, "Space"},
    {0x3A, "CapsLock"},     {0x3B, "F1"},          {0x3C, "F2"},
    {0x3D, "F3"},           {0x3E, "F4"},          {0x3F, "F5"},
    {0x40, "F6"},           {0x41, "F7"},          {0x42, "F8"},
    {0x43, "F9"},           {0x44, "F10"},         {0x45, "NumLock"},
    {0x46, "ScrollLock"},   {0x47, "7 (Numpad)"},  {0x48, "8 (Numpad)"},
    {0x49, "9 (Numpad)"},   {0x4A, "- (Numpad)"},  {0x4B, "4 (Numpad)"},
    {0x4C, "5 (Numpad)"},   {0x4D, "6 (Numpad)"},  {0x4E, "+ (Numpad)"},
    {0x4F, "1 (Numpad)"},   {0x50, "2 (Numpad)"},  {0x51, "3 (Numpad)"},
    {0x52, "0 (Numpad)"},   {0x53, ". (Numpad)"},  {0x57, "F11"},
    {0x58, "F12"},          {0x64, "F13"},         {0x65, "F14"},
    {0x66, "F15"},          {0x70, "Kana"},        {0x79, "Convert"},
    {0x7B, "NoConvert"},    {0x7D, "Yen"},         {0x8D, "= (Numpad)"},
    {0x90, "Circumflex"},   {0x91, "At"},          {0x92, "Colon"},
    {0x93, "Underline"},    {0x94, "Kanji"},       {0x95, "Stop"},
    {0x96, "Ax"},           {0x97, "Unlabeled"},   {0x9C, "Enter (Numpad)"},
    {0x9D, "Right Control"}, {0xB3, ", (Numpad)"}, {0xB5, "/ (Keypad)"},
    {0xB7, "SysRq"},        {0xB8, "Right Alt"},   {0xC7, "Home"},
    {0xC8, "Up Arrow"},     {0xC9, "PgUp"},        {0xCB, "Left Arrow"},
    {0xCD, "Right Arrow"},  {0xCF, "End"},         {0xD0, "Down Arrow"},
    {0xD1, "PgDn"},         {0xD2, "Insert"},      {0xD3, "Delete"},
    {0xDB, "LeftWin"},      {0xDC, "RightWin"},    {0xDD, "AppMenu"},
};
static_assert(std::size(kNames) == 120);

constexpr std::array<const char*, 256> BuildNameTable() {
  std::array<const char*, 256> table{};
  for (const char*& name : table) name = "";
  for (const Named& entry : kNames) table[entry.code] = entry.name;
  return table;
}
constexpr std::array<const char*, 256> kNameTable = BuildNameTable();

// The kernel numbers the keys of the original PC keyboard (Escape up to
// F12, 1-88) by their scan codes, which are our codes as they are. The
// extended keys and the later additions get numbers of their own.
struct Translated {
  uint16_t evdev;
  uint8_t code;
};
constexpr Translated kExtended[] = {
    {89, 0x73},   // KEY_RO (the Japanese backslash/underscore key)
    {92, 0x79},   // KEY_HENKAN: Convert
    {93, 0x70},   // KEY_KATAKANAHIRAGANA: Kana
    {94, 0x7B},   // KEY_MUHENKAN: NoConvert
    {95, 0xB3},   // KEY_KPJPCOMMA
    {96, 0x9C},   // KEY_KPENTER
    {97, 0x9D},   // KEY_RIGHTCTRL
    {98, 0xB5},   // KEY_KPSLASH
    {99, 0xB7},   // KEY_SYSRQ
    {100, 0xB8},  // KEY_RIGHTALT
    {102, 0xC7},  // KEY_HOME
    {103, 0xC8},  // KEY_UP
    {104, 0xC9},  // KEY_PAGEUP
    {105, 0xCB},  // KEY_LEFT
    {106, 0xCD},  // KEY_RIGHT
    {107, 0xCF},  // KEY_END
    {108, 0xD0},  // KEY_DOWN
    {109, 0xD1},  // KEY_PAGEDOWN
    {110, 0xD2},  // KEY_INSERT
    {111, 0xD3},  // KEY_DELETE
    {113, 0xA0},  // KEY_MUTE
    {114, 0xAE},  // KEY_VOLUMEDOWN
    {115, 0xB0},  // KEY_VOLUMEUP
    {116, 0xDE},  // KEY_POWER
    {117, 0x8D},  // KEY_KPEQUAL
    {119, 0xC5},  // KEY_PAUSE
    {121, 0xB3},  // KEY_KPCOMMA
    {124, 0x7D},  // KEY_YEN
    {125, 0xDB},  // KEY_LEFTMETA
    {126, 0xDC},  // KEY_RIGHTMETA
    {127, 0xDD},  // KEY_COMPOSE (the menu key)
    {142, 0xDF},  // KEY_SLEEP
    {183, 0x64},  // KEY_F13
    {184, 0x65},  // KEY_F14
    {185, 0x66},  // KEY_F15
};

}  // namespace

const char* KeyName(uint8_t code) { return kNameTable[code]; }

uint8_t KeyCodeFromEvdev(uint32_t evdevCode) {
  // 84 and 85 are not keys of the original keyboard (85 is the Japanese
  // Zenkaku/Hankaku key) and have no code of their own.
  if (evdevCode >= 1 && evdevCode <= 88 && evdevCode != 84 && evdevCode != 85) {
    return static_cast<uint8_t>(evdevCode);
  }
  for (const Translated& entry : kExtended) {
    if (entry.evdev == evdevCode) return entry.code;
  }
  return 0;
}

}  // namespace Input
