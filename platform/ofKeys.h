/*
 * Constants for key codes and modifier bits. Control keys keep their ASCII values, while function,
 * arrow and paging keys set bit 0x0100, so none of them equals a byte-sized character code.
 */
#pragma once

// Key codes as the program sees them: printable characters by their code, special keys as
// the window system's code plus OF_KEY_MODIFIER.
constexpr int OF_KEY_MODIFIER = 0x0100;
constexpr int OF_KEY_BACKSPACE = 8;
constexpr int OF_KEY_TAB = 9;
constexpr int OF_KEY_RETURN = 13;
constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_DEL = 127;

// F1 to F12 use 1 to 12 under the modifier bit, so F8 (0x108) differs from backspace (8) only by
// that bit.
constexpr int OF_KEY_F1 = 1 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F2 = 2 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F3 = 3 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F4 = 4 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F5 = 5 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F6 = 6 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F7 = 7 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F8 = 8 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F9 = 9 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F10 = 10 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F11 = 11 | OF_KEY_MODIFIER;
constexpr int OF_KEY_F12 = 12 | OF_KEY_MODIFIER;
// Navigation keys start at 100, clear of the function keys; OF_KEY_LEFT is 100 | 0x100 = 356.
constexpr int OF_KEY_LEFT = 100 | OF_KEY_MODIFIER;
constexpr int OF_KEY_UP = 101 | OF_KEY_MODIFIER;
constexpr int OF_KEY_RIGHT = 102 | OF_KEY_MODIFIER;
constexpr int OF_KEY_DOWN = 103 | OF_KEY_MODIFIER;
constexpr int OF_KEY_PAGE_UP = 104 | OF_KEY_MODIFIER;
constexpr int OF_KEY_PAGE_DOWN = 105 | OF_KEY_MODIFIER;
constexpr int OF_KEY_HOME = 106 | OF_KEY_MODIFIER;
constexpr int OF_KEY_END = 107 | OF_KEY_MODIFIER;
constexpr int OF_KEY_INSERT = 108 | OF_KEY_MODIFIER;

// Modifier bits of ofGetKeyModifiers().
constexpr int OF_MODIFIER_SHIFT = 1;
// Separate bits so flags combine: Shift with Ctrl gives 3.
constexpr int OF_MODIFIER_CTRL = 2;
constexpr int OF_MODIFIER_ALT = 4;
