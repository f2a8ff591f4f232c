// Which key a Qt key event is, as a key code of the settings.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace Input::Gui {

// Linux platforms (X11, Wayland, the console ones) report XKB key codes,
// which are the kernel's key codes plus 8; those tell left from right and
// do not change with the keyboard layout. Events without one (synthesized
// events, platforms without key codes) are placed by their Qt key as on a
// US keyboard, with the left-hand modifiers. 0 for keys without a code.
uint8_t KeyCodeForEvent(const QKeyEvent& event);

// The Qt-key half of the above.
uint8_t KeyCodeForQtKey(int key, bool keypad);

}  // namespace Input::Gui
