// Key codes as the program's handlers name them (the Windows virtual-key numbers: Delete is 46,
// F4 is 115), and the translation from Qt's key events.
#pragma once

#include <QChar>
#include <QKeyEvent>

#include <cstdint>

namespace ui {

using Word = std::uint16_t;
using TShiftState = Qt::KeyboardModifiers;

enum : Word {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F2,
    VK_F3,
    VK_F4,
    VK_F5,
    VK_F6,
    VK_F7,
    VK_F8,
    VK_F9,
    VK_F10,
    VK_F11,
    VK_F12,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
};

// The key code of a key event: letters and digits are their upper-case character; 0 when the key
// has no code of its own.
Word VirtualKey(const QKeyEvent* e);
Word VirtualKey(int qtKey);
int QtKey(Word vk); // the reverse, for handlers that change the key

// The character a key press types, as a key-press handler sees it: the text of the event, with
// Enter as 13, Esc as 27 and Backspace as 8; a null QChar when the key types nothing.
QChar KeyChar(const QKeyEvent* e);

} // namespace ui
