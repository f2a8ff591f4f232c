/*
 * Turns a Qt key event into a one-byte key code. The native scan code is tried first: above 8 it
 * is reduced by 8 and handed to KeyCodeFromEvdev, and a non-zero answer is final. Otherwise the
 * event's Qt key is looked up, in the number-pad table first when Qt marks the event as coming
 * from the pad and then in the main table. Both lookups are linear and return the first matching
 * entry; 0 means the key has no code.
 */
#include "input/qt/key_event.h"

#include <QKeyEvent>

#include "input/key_table.h"

namespace Input::Gui {

namespace {

// One table row: a Qt key value and the code it yields. Several Qt keys can share a code, such as
// a digit and the symbol Shift makes of it, so either one finds the same code.
struct QtKey {
  int key;
  uint8_t code;
};

// Keys of the main block, by what they type with or without Shift.
constexpr QtKey kMainKeys[] = {
    {Qt::Key_Escape, 0x01},     {Qt::Key_1, 0x02},          {Qt::Key_Exclam, 0x02},
    {Qt::Key_2, 0x03},          {Qt::Key_At, 0x03},         {Qt::Key_3, 0x04},
    {Qt::Key_NumberSign, 0x04}, {Qt::Key_4, 0x05},          {Qt::Key_Dollar, 0x05},
    {Qt::Key_5, 0x06},          {Qt::Key_Percent, 0x06},    {Qt::Key_6, 0x07},
    {Qt::Key_AsciiCircum, 0x07}, {Qt::Key_7, 0x08},         {Qt::Key_Ampersand, 0x08},
    {Qt::Key_8, 0x09},          {Qt::Key_Asterisk, 0x09},   {Qt::Key_9, 0x0A},
    {Qt::Key_ParenLeft, 0x0A},  {Qt::Key_0, 0x0B},          {Qt::Key_ParenRight, 0x0B},
    {Qt::Key_Minus, 0x0C},      {Qt::Key_Underscore, 0x0C}, {Qt::Key_Equal, 0x0D},
    {Qt::Key_Plus, 0x0D},       {Qt::Key_Backspace, 0x0E},  {Qt::Key_Tab, 0x0F},
    {Qt::Key_Backtab, 0x0F},    {Qt::Key_Q, 0x10},          {Qt::Key_W, 0x11},
    {Qt::Key_E, 0x12},          {Qt::Key_R, 0x13},          {Qt::Key_T, 0x14},
    {Qt::Key_Y, 0x15},          {Qt::Key_U, 0x16},          {Qt::Key_I, 0x17},
    {Qt::Key_O, 0x18},          {Qt::Key_P, 0x19},          {Qt::Key_BracketLeft, 0x1A},
    {Qt::Key_BraceLeft, 0x1A},  {Qt::Key_BracketRight, 0x1B}, {Qt::Key_BraceRight, 0x1B},
    {Qt::Key_Return, 0x1C},     {Qt::Key_Control, 0x1D},    {Qt::Key_A, 0x1E},
    {Qt::Key_S, 0x1F},          {Qt::Key_D, 0x20},          {Qt::Key_F, 0x21},
    {Qt::Key_G, 0x22},          {Qt::Key_H, 0x23},          {Qt::Key_J, 0x24},
    {Qt::Key_K, 0x25},          {Qt::Key_L, 0x26},          {Qt::Key_Semicolon, 0x27},
    {Qt::Key_Colon, 0x27},      {Qt::Key_Apostrophe, 0x28}, {Qt::Key_QuoteDbl, 0x28},
    {Qt::Key_QuoteLeft, 0x29},  {Qt::Key_AsciiTilde, 0x29}, {Qt::Key_Shift, 0x2A},
    {Qt::Key_Backslash, 0x2B},  {Qt::Key_Bar, 0x2B},        {Qt::Key_Z, 0x2C},
    {Qt::Key_X, 0x2D},          {Qt::Key_C, 0x2E},          {Qt::Key_V, 0x2F},
    {Qt::Key_B, 0x30},          {Qt::Key_N, 0x31},          {Qt::Key_M, 0x32},
    {Qt::Key_Comma, 0x33},      {Qt::Key_Less, 0x33},       {Qt::Key_Period, 0x34},
    {Qt::Key_Greater, 0x34},    {Qt::Key_Slash, 0x35},      {Qt::Key_Question, 0x35},
    {Qt::Key_Alt, 0x38},        {Qt::Key_Space, 0x39},      {Qt::Key_CapsLock, 0x3A},
    {Qt::Key_F1, 0x3B},         {Qt::Key_F2, 0x3C},         {Qt::Key_F3, 0x3D},
    {Qt::Key_F4, 0x3E},         {Qt::Key_F5, 0x3F},         {Qt::Key_F6, 0x40},
    {Qt::Key_F7, 0x41},         {Qt::Key_F8, 0x42},         {Qt::Key_F9, 0x43},
    {Qt::Key_F10, 0x44},        {Qt::Key_NumLock, 0x45},    {Qt::Key_ScrollLock, 0x46},
    {Qt::Key_F11, 0x57},        {Qt::Key_F12, 0x58},        {Qt::Key_F13, 0x64},
    {Qt::Key_F14, 0x65},        {Qt::Key_F15, 0x66},        {Qt::Key_Enter, 0x9C},
    {Qt::Key_AltGr, 0xB8},      {Qt::Key_SysReq, 0xB7},     {Qt::Key_Print, 0xB7},
    {Qt::Key_Pause, 0xC5},      {Qt::Key_Home, 0xC7},       {Qt::Key_Up, 0xC8},
    {Qt::Key_PageUp, 0xC9},     {Qt::Key_Left, 0xCB},       {Qt::Key_Right, 0xCD},
    {Qt::Key_End, 0xCF},        {Qt::Key_Down, 0xD0},       {Qt::Key_PageDown, 0xD1},
    {Qt::Key_Insert, 0xD2},     {Qt::Key_Delete, 0xD3},     {Qt::Key_Meta, 0xDB},
    {Qt::Key_Super_L, 0xDB},    {Qt::Key_Super_R, 0xDC},    {Qt::Key_Menu, 0xDD},
};

// The number pad, with Num Lock on (digits) or off (the keys it moves by).
constexpr QtKey kKeypadKeys[] = {
    {Qt::Key_7, 0x47},      {Qt::Key_Home, 0x47},     {Qt::Key_8, 0x48},
    {Qt::Key_Up, 0x48},     {Qt::Key_9, 0x49},        {Qt::Key_PageUp, 0x49},
    {Qt::Key_Minus, 0x4A},  {Qt::Key_4, 0x4B},        {Qt::Key_Left, 0x4B},
    {Qt::Key_5, 0x4C},      {Qt::Key_Clear, 0x4C},    {Qt::Key_6, 0x4D},
    {Qt::Key_Right, 0x4D},  {Qt::Key_Plus, 0x4E},     {Qt::Key_1, 0x4F},
    {Qt::Key_End, 0x4F},    {Qt::Key_2, 0x50},        {Qt::Key_Down, 0x50},
    {Qt::Key_3, 0x51},      {Qt::Key_PageDown, 0x51}, {Qt::Key_0, 0x52},
    {Qt::Key_Insert, 0x52}, {Qt::Key_Period, 0x53},   {Qt::Key_Delete, 0x53},
    {Qt::Key_Comma, 0xB3},  {Qt::Key_Asterisk, 0x37}, {Qt::Key_Slash, 0xB5},
    {Qt::Key_Enter, 0x9C},  {Qt::Key_Equal, 0x8D},
};

// Scans in order and returns the code of the first row whose key matches. No row in either table
// holds code 0, so 0 can only mean that no row matched.
uint8_t Find(const QtKey* table, size_t size, int key) {
  for (size_t i = 0; i < size; ++i) {
    if (table[i].key == key) return table[i].code;
  }
  return 0;
}

}  // namespace

// With keypad set, the pad table wins for keys it lists: Qt::Key_7 yields the pad code, while the
// same key without keypad yields the main-block code. Keys the pad table lacks fall through to the
// main table, so a pad event never comes back 0 just because the pad table misses it.
uint8_t KeyCodeForQtKey(int key, bool keypad) {
  if (keypad) {
    if (const uint8_t code = Find(kKeypadKeys, std::size(kKeypadKeys), key)) return code;
  }
  return Find(kMainKeys, std::size(kMainKeys), key);
}

// Scan codes of 8 or less skip the native path; synthesized events carry 0 here. A native code
// that KeyCodeFromEvdev cannot map also falls back to the Qt key.
uint8_t KeyCodeForEvent(const QKeyEvent& event) {
  const quint32 scanCode = event.nativeScanCode();
  if (scanCode > 8) {
    if (const uint8_t code = KeyCodeFromEvdev(scanCode - 8)) return code;
  }
  return KeyCodeForQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
}

}  // namespace Input::Gui
