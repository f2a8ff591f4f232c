// Keyboard codes as the settings store them (the PC keyboard's scan codes,
// with 0x80 added for the extended keys), their display names, and the
// translation from the Linux kernel's key codes.
#pragma once

#include <cstdint>

namespace Input {

// The codes the program itself needs to know by name.
namespace Key {
inline constexpr uint8_t Escape = 0x01;
inline constexpr uint8_t Enter = 0x1C;
inline constexpr uint8_t LeftControl = 0x1D;
inline constexpr uint8_t LeftShift = 0x2A;
inline constexpr uint8_t RightShift = 0x36;
inline constexpr uint8_t LeftAlt = 0x38;
inline constexpr uint8_t NumpadEnter = 0x9C;
inline constexpr uint8_t RightControl = 0x9D;
inline constexpr uint8_t RightAlt = 0xB8;
inline constexpr uint8_t Up = 0xC8;
inline constexpr uint8_t Left = 0xCB;
inline constexpr uint8_t Right = 0xCD;
inline constexpr uint8_t Down = 0xD0;
inline constexpr uint8_t LeftWin = 0xDB;
inline constexpr uint8_t RightWin = 0xDC;
inline constexpr uint8_t AppMenu = 0xDD;
}  // namespace Key

// The name shown for a key code; "" for codes without one.
const char* KeyName(uint8_t code);

// The key code for a Linux input event code (KEY_* of linux/input.h, which
// is what X11 and Wayland report minus 8); 0 for keys we have no code for.
uint8_t KeyCodeFromEvdev(uint32_t evdevCode);

}  // namespace Input
