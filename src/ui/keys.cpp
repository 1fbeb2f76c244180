/*
 * Translates between Qt key codes and virtual-key numbers, and works out the character a key press
 * types. Function keys go by offset, digits and letters pass unchanged because Qt numbers them
 * like their ASCII characters, and the other keys come from one table read in both directions.
 */
#include "ui/keys.h"

namespace ui {

namespace {

struct Pair {
    int qt;
    Word vk;
};

// Order matters for QtKey, which takes the first match: VK_TAB gives Key_Tab rather than
// Key_Backtab, and VK_RETURN gives Key_Return rather than Key_Enter.
constexpr Pair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
};

} // namespace

Word VirtualKey(int k) {
    // F4 is three after F1, so it gives 112 + 3 = 115.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return Word(VK_F1 + (k - Qt::Key_F1));
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return Word(k);
    for (const Pair& p : kKeys)
        if (p.qt == k) return p.vk;
    return 0;
}

Word VirtualKey(const QKeyEvent* e) {
    return VirtualKey(e->key());
}

int QtKey(Word vk) {
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    for (const Pair& p : kKeys)
        if (p.vk == vk) return p.qt;
    return 0;
}

QChar KeyChar(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    default:
        break;
    }
    const QString t = e->text();
    if (t.isEmpty()) return {};
    const QChar c = t[0];
    // Control characters pass only with Ctrl held, as when Ctrl+C gives 3.
    if (c.unicode() < 32 && !(e->modifiers() & Qt::ControlModifier)) return {};
    if (c.unicode() == 127) return {};
    return c;
}

} // namespace ui
