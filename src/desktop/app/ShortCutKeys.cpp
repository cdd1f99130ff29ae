/*
 * Turns Qt keys into the virtual-key numbers that shortcuts are matched by, and those numbers into
 * names to display. A key event is reduced to its Qt key, keypad flag and scan code, then tried
 * against the keypad table, the letters, the keyboard places, and last the remaining Qt keys and
 * characters. The first match wins, so the order of these steps decides the result. The functions
 * keep no state, and 0 or an empty string stands for no match.
 */
#include "app/ShortCutKeys.h"

#include <QKeyEvent>

namespace zv {

namespace {

// The punctuation and digit keys by their X11 keycode (the evdev code + 8): their Qt key
// follows the layout and Shift ("!" for Shift+1), their place does not.
uint16_t virtualKeyOfScanCode(uint32_t sc) {
  // The digit row runs from 1 to 9 and ends with 0, so keycode 12 gives '3' by the sum while 19
  // needs its own case.
  if (sc >= 10 && sc <= 18) return uint16_t('1' + (sc - 10));
  switch (sc) {
    case 19: return '0';
    case 20: return 0xBD;
    case 21: return 0xBB;
    case 34: return 0xDB;
    case 35: return 0xDD;
    case 47: return 0xBA;
    case 48: return 0xDE;
    case 49: return 0xC0;
    case 51: return 0xDC;
    case 59: return 0xBC;
    case 60: return 0xBE;
    case 61: return 0xBF;
    // 0 sends virtualKeyFromQt on to judge by the Qt key instead.
    default: return 0;
  }
}

// The US-layout key that types a punctuation character, shifted or not.
uint16_t virtualKeyOfCharacterKey(int k) {
  // Both characters of a key give one number, because callers match Shift separately: "!" and "1"
  // are both '1'.
  switch (k) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
  }
}

// Keypad keys have numbers of their own, so they can be bound apart from the main keys: 7 gives
// 0x67 here but 0x37 on the digit row.
uint16_t virtualKeyOfKeypad(int k) {
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return uint16_t(0x60 + (k - Qt::Key_0));
  switch (k) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    // The decimal key types a point or a comma depending on the layout; both are the same key.
    case Qt::Key_Period: case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    default: return 0;
  }
}

}  // namespace

uint16_t virtualKeyFromQt(int k, bool keypad, uint32_t scanCode) {
  // Must come first, or a keypad digit would be taken for one of the digit row. Keys outside the
  // keypad table, such as its Enter, go on to the general steps.
  if (keypad) {
    if (uint16_t vk = virtualKeyOfKeypad(k)) return vk;
  }
  // Letters go by layout, so they are settled before the scan code: on a French keyboard M sits at
  // keycode 47, which would otherwise become 0xBA.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return uint16_t(k);
  // The place beats the character: the French key at keycode 10 types "&" unshifted and still
  // gives '1', where the character table would say '7'.
  if (!keypad && scanCode) {
    if (uint16_t vk = virtualKeyOfScanCode(scanCode)) return vk;
  }
  // Reached by digits whose scan code is unknown or not in the place table.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return uint16_t(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return uint16_t(0x70 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Backtab; Shift itself still arrives with the modifiers.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    // Punctuation that no scan code settled, as when a caller passes only a Qt key.
    default: return virtualKeyOfCharacterKey(k);
  }
}

uint16_t virtualKeyOf(const QKeyEvent& e) {
  return virtualKeyFromQt(e.key(), e.modifiers() & Qt::KeypadModifier, e.nativeScanCode());
}

QString virtualKeyName(uint16_t vk) {
  // These numbers equal their character codes, so the number itself is the text.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return QString(QChar(vk));
  if (vk >= 0x60 && vk <= 0x69) return QStringLiteral("Num %1").arg(vk - 0x60);
  // Subtracting 0x6F makes the count start at 1: 0x70 is F1 and 0x87 is F24.
  if (vk >= 0x70 && vk <= 0x87) return QStringLiteral("F%1").arg(vk - 0x6F);
  switch (vk) {
    case VK_BACK: return QStringLiteral("Backspace");
    case VK_TAB: return QStringLiteral("Tab");
    case VK_RETURN: return QStringLiteral("Enter");
    case VK_SHIFT: return QStringLiteral("Shift");
    case VK_CONTROL: return QStringLiteral("Ctrl");
    case VK_MENU: return QStringLiteral("Alt");
    case 0x13: return QStringLiteral("Pause");
    case 0x14: return QStringLiteral("Caps Lock");
    case VK_ESCAPE: return QStringLiteral("Esc");
    case VK_SPACE: return QStringLiteral("Space");
    case 0x21: return QStringLiteral("Page Up");
    case 0x22: return QStringLiteral("Page Down");
    case 0x23: return QStringLiteral("End");
    case 0x24: return QStringLiteral("Home");
    case 0x25: return QStringLiteral("Left");
    case 0x26: return QStringLiteral("Up");
    case 0x27: return QStringLiteral("Right");
    case 0x28: return QStringLiteral("Down");
    case 0x2C: return QStringLiteral("Print");
    case VK_INSERT: return QStringLiteral("Insert");
    case VK_DELETE: return QStringLiteral("Delete");
    case 0x6A: return QStringLiteral("Num *");
    case VK_ADD: return QStringLiteral("Num +");
    case VK_SUBTRACT: return QStringLiteral("Num -");
    case VK_DECIMAL: return QStringLiteral("Num Del");
    case 0x6F: return QStringLiteral("Num /");
    case 0x90: return QStringLiteral("Num Lock");
    case 0x91: return QStringLiteral("Scroll Lock");
    // Punctuation is named by its unshifted US character, whatever the user's layout prints on
    // that key.
    case 0xBA: return QStringLiteral(";");
    case 0xBB: return QStringLiteral("=");
    case 0xBC: return QStringLiteral(",");
    case 0xBD: return QStringLiteral("-");
    case 0xBE: return QStringLiteral(".");
    case 0xBF: return QStringLiteral("/");
    case 0xC0: return QStringLiteral("`");
    case 0xDB: return QStringLiteral("[");
    case 0xDC: return QStringLiteral("\\");
    case 0xDD: return QStringLiteral("]");
    case 0xDE: return QStringLiteral("'");
    // Some numbers virtualKeyFromQt returns, such as 0x5B and 0x5D, also end here, so an empty
    // name does not mean there was no key.
    default: return {};
  }
}

}  // namespace zv
