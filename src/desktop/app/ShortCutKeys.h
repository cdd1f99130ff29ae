// Keys as the shortcut file stores them: the virtual-key numbers of a US keyboard
// (letters and digits their characters, F1 0x70, the bracket keys 0xDB and 0xDD). A Qt
// key event becomes one of them by its key, or, for the punctuation keys whose Qt key
// follows the layout and Shift, by the key's place on the keyboard.
#pragma once
#include <QString>
#include <Qt>
#include <cstdint>

#include "pixels/vclUtil.h"  // VK_SHIFT, VK_CONTROL, VK_MENU

class QKeyEvent;

namespace zv {

enum : uint16_t {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_OEM_4 = 0xDB, VK_OEM_6 = 0xDD
};

// The virtual key of a Qt key; keypad: the key came from the number pad. scanCode: the
// native scan code (X11 keycode) or 0 when unknown. 0 when the key has none.
uint16_t virtualKeyFromQt(int qtKey, bool keypad, uint32_t scanCode = 0);
uint16_t virtualKeyOf(const QKeyEvent& e);
// The name shown for a virtual key ("A", "F5", "Num +", "]"); empty for a code without one.
QString virtualKeyName(uint16_t vk);

}  // namespace zv
