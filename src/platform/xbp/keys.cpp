#include "platform/xbp/keys.h"

#include <QKeyEvent>

#include "platform/base/cp850.h"

namespace zev::xbp {

namespace {

constexpr int kBase = 0x10000, kShiftBit = 0x20000, kAltBit = 0x40000, kCtrlBit = 0x80000;

struct VkEntry {
    int qtKey;
    int vk;
    bool keypad;  // the entry stands for the keypad key (KeypadModifier)
};

// The one table between Qt keys and Windows virtual-key codes.
constexpr VkEntry kVk[] = {
    {Qt::Key_Backspace, 0x08, false}, {Qt::Key_Tab, 0x09, false},
    {Qt::Key_Return, 0x0D, false},    {Qt::Key_Enter, 0x0D, true},
    {Qt::Key_Pause, 0x13, false},     {Qt::Key_Escape, 0x1B, false},
    {Qt::Key_Space, 0x20, false},     {Qt::Key_PageUp, 0x21, false},
    {Qt::Key_PageDown, 0x22, false},  {Qt::Key_End, 0x23, false},
    {Qt::Key_Home, 0x24, false},      {Qt::Key_Left, 0x25, false},
    {Qt::Key_Up, 0x26, false},        {Qt::Key_Right, 0x27, false},
    {Qt::Key_Down, 0x28, false},      {Qt::Key_Print, 0x2C, false},
    {Qt::Key_Insert, 0x2D, false},    {Qt::Key_Delete, 0x2E, false},
    {Qt::Key_Asterisk, 0x6A, true},   {Qt::Key_Plus, 0x6B, true},
    {Qt::Key_Minus, 0x6D, true},      {Qt::Key_Period, 0x6E, true},
    {Qt::Key_Comma, 0x6E, true},      {Qt::Key_Slash, 0x6F, true},
    {Qt::Key_Plus, 0xBB, false},      {Qt::Key_Comma, 0xBC, false},
    {Qt::Key_Minus, 0xBD, false},     {Qt::Key_Period, 0xBE, false},
};

bool isModifierKey(int k) {
    switch (k) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_Meta: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch: case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

// Virtual-key code of a Qt key, 0 when it has none.
int vkOf(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 0x60 + (qtKey - Qt::Key_0) : qtKey;
    for (const auto& e : kVk)
        if (e.qtKey == qtKey && (e.keypad == keypad || e.vk < 0x30)) return e.vk;
    for (const auto& e : kVk)
        if (e.qtKey == qtKey) return e.vk;
    return 0;
}

// Keys that are "special" (never a printable character): navigation, editing, F-keys.
bool isSpecialVk(int vk) {
    return vk == 0x13 || (vk >= 0x21 && vk <= 0x2E) || (vk >= 0x70 && vk <= 0x87);
}

int modBits(unsigned mods) {
    return ((mods & kmShift) ? kShiftBit : 0) | ((mods & kmAlt) ? kAltBit : 0) |
           ((mods & kmCtrl) ? kCtrlBit : 0);
}

int printableCode(std::u16string_view text) {
    if (text.size() != 1) return 0;
    char16_t c = text[0];
    if (c < 32 || c == 127) return 0;
    int b = unicodeToCp850(c);
    return b > 0 ? b : 0;
}

}  // namespace

int translateKey(int qtKey, unsigned mods, std::u16string_view text) {
    if (isModifierKey(qtKey)) return 0;
    // AltGr (on Windows keyboards Ctrl+Alt) composes characters: never Alt, never Ctrl.
    if (mods & kmAltGr) mods &= ~(kmAlt | kmCtrl);
    const bool shift = mods & kmShift, ctrl = mods & kmCtrl, alt = mods & kmAlt;
    const bool keypad = mods & kmKeypad;

    if (qtKey == Qt::Key_Backtab || (qtKey == Qt::Key_Tab && shift && !ctrl && !alt)) return 131081;
    if (qtKey == Qt::Key_Backspace && ctrl && !alt) return 524415;
    if (!ctrl && !alt) {
        switch (qtKey) {
        case Qt::Key_Tab: return 9;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Return: case Qt::Key_Enter: if (!shift) return 13; break;
        case Qt::Key_Escape: if (!shift) return 27; break;
        default: break;
        }
    }
    if (ctrl && !alt && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 1 + (qtKey - Qt::Key_A);
    if (alt && !ctrl && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x50000 + 'A' + (qtKey - Qt::Key_A);

    int vk = vkOf(qtKey, keypad);
    // A character without Ctrl/Alt is its cp850 code (keypad digits and signs included).
    if (!ctrl && !alt && !isSpecialVk(vk)) {
        if (int c = printableCode(text)) return c;
        if (qtKey == Qt::Key_Space) return 32;
        if (vk == 0) return 0;
    }
    if (vk == 0) {
        int c = printableCode(text);
        return c ? (kBase | modBits(mods)) + c : 0;
    }
    return (kBase | modBits(mods)) + vk;
}

int translateKeyEvent(const QKeyEvent& e) {
    unsigned mods = 0;
    Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ShiftModifier) mods |= kmShift;
    if (m & Qt::ControlModifier) mods |= kmCtrl;
    if (m & Qt::AltModifier) mods |= kmAlt;
    if (m & Qt::KeypadModifier) mods |= kmKeypad;
    if (m & Qt::GroupSwitchModifier) mods |= kmAltGr;
    QString t = e.text();
    // Ctrl+Alt producing a printable character is AltGr as Windows reports it.
    if ((mods & kmCtrl) && (mods & kmAlt) && t.size() == 1 && t[0].isPrint() &&
        !(e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z && t[0].toUpper() == QChar(e.key())))
        mods |= kmAltGr;
    return translateKey(e.key(), mods, t.toStdU16String());
}

NativeKey nativeKey(int n) {
    NativeKey k;
    // Backspace, Tab and Enter share their numbers with Ctrl+H, Ctrl+I and Ctrl+M: the
    // keys themselves are meant.
    switch (n) {
    case 8: return {Qt::Key_Backspace, 0, u"\b"};
    case 9: return {Qt::Key_Tab, 0, u"\t"};
    case 13: return {Qt::Key_Return, 0, u"\r"};
    case 27: return {Qt::Key_Escape, 0, u"\x1b"};
    case 131081: return {Qt::Key_Backtab, kmShift, {}};
    case 524415: return {Qt::Key_Backspace, kmCtrl, {}};
    default: break;
    }
    if (n >= 1 && n <= 26) return {Qt::Key_A + (n - 1), kmCtrl, std::u16string(1, char16_t(n))};
    if (n >= 32 && n <= 255 && n != 127) {
        char32_t u = cp850ToUnicode(static_cast<unsigned char>(n));
        QChar qc(static_cast<char16_t>(u));
        k.text = std::u16string(1, static_cast<char16_t>(u));
        if (u >= 'a' && u <= 'z') k.qtKey = Qt::Key_A + int(u - 'a');
        else if (u >= 'A' && u <= 'Z') { k.qtKey = Qt::Key_A + int(u - 'A'); k.mods = kmShift; }
        else k.qtKey = qc.toUpper().unicode();
        return k;
    }
    if (n < kBase) return k;
    int bits = n & 0xF0000, vk = n & 0xFFFF;
    if (bits & kShiftBit) k.mods |= kmShift;
    if (bits & kAltBit) k.mods |= kmAlt;
    if (bits & kCtrlBit) k.mods |= kmCtrl;
    if (vk >= 0x70 && vk <= 0x87) k.qtKey = Qt::Key_F1 + (vk - 0x70);
    else if (vk >= 'A' && vk <= 'Z') k.qtKey = Qt::Key_A + (vk - 'A');
    else if (vk >= '0' && vk <= '9') k.qtKey = Qt::Key_0 + (vk - '0');
    else if (vk >= 0x60 && vk <= 0x69) { k.qtKey = Qt::Key_0 + (vk - 0x60); k.mods |= kmKeypad; }
    else {
        for (const auto& e : kVk)
            if (e.vk == vk) {
                k.qtKey = e.qtKey;
                if (e.keypad && vk >= 0x60) k.mods |= kmKeypad;
                break;
            }
    }
    return k;
}

std::string keyName(int n) {
    if (n >= 1 && n <= 26) return "Ctrl+" + std::string(1, char('A' + n - 1));
    switch (n) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 131081: return "Shift+Tab";
    case 524415: return "Ctrl+Backspace";
    default: break;
    }
    if (n >= 32 && n <= 255) return toUtf8(std::string(1, char(n)));
    NativeKey k = nativeKey(n);
    if (!k.valid()) return "key " + std::to_string(n);
    std::string s;
    if (k.mods & kmCtrl) s += "Ctrl+";
    if (k.mods & kmAlt) s += "Alt+";
    if (k.mods & kmShift) s += "Shift+";
    if (k.mods & kmKeypad) s += "Keypad ";
    return s + QKeySequence(k.qtKey).toString().toStdString();
}

}  // namespace zev::xbp
