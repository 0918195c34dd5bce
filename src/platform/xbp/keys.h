// Key numbers: a plain special key is 0x10000 + its Windows virtual-key code, with Shift
// 0x30000 +, with Alt 0x50000 + (Alt+letter: the upper-case letter), with Ctrl 0x90000 +;
// Ctrl+letter is 1..26, a printable character its cp850 code, Tab 9, Enter 13, Esc 27,
// Backspace 8; Shift+Tab is 131081 and Ctrl+Backspace 524415. AltGr is never Alt.
// One table maps Qt keys to virtual-key codes both ways.
#pragma once

#include <string>
#include <string_view>

class QKeyEvent;

namespace zev::xbp {

enum XbeKey : int {
    xbeK_BS = 8, xbeK_TAB = 9, xbeK_ENTER = 13, xbeK_ESC = 27, xbeK_SPACE = 32,
    xbeK_CTRL_D = 4, xbeK_CTRL_T = 20, xbeK_CTRL_U = 21, xbeK_CTRL_Y = 25,
    xbeK_PGUP = 0x10021, xbeK_PGDN = 0x10022, xbeK_END = 0x10023, xbeK_HOME = 0x10024,
    xbeK_LEFT = 0x10025, xbeK_UP = 0x10026, xbeK_RIGHT = 0x10027, xbeK_DOWN = 0x10028,
    xbeK_INS = 0x1002D, xbeK_DEL = 0x1002E,
    xbeK_F1 = 0x10070, xbeK_F2, xbeK_F3, xbeK_F4, xbeK_F5, xbeK_F6, xbeK_F7, xbeK_F8,
    xbeK_F9, xbeK_F10, xbeK_F11, xbeK_F12,
    xbeK_SH_TAB = 131081,
    xbeK_SH_PGUP = 0x30021, xbeK_SH_PGDN = 0x30022, xbeK_SH_END = 0x30023,
    xbeK_SH_HOME = 0x30024, xbeK_SH_LEFT = 0x30025, xbeK_SH_UP = 0x30026,
    xbeK_SH_RIGHT = 0x30027, xbeK_SH_DOWN = 0x30028, xbeK_SH_INS = 0x3002D,
    xbeK_SH_DEL = 0x3002E,
    xbeK_ALT_UP = 0x50026, xbeK_ALT_DOWN = 0x50028, xbeK_ALT_F4 = 0x50073,
    xbeK_ALT_F12 = 0x5007B,
    xbeK_CTRL_PGUP = 0x90021, xbeK_CTRL_PGDN = 0x90022, xbeK_CTRL_END = 0x90023,
    xbeK_CTRL_HOME = 0x90024, xbeK_CTRL_LEFT = 0x90025, xbeK_CTRL_RIGHT = 0x90027,
    xbeK_CTRL_INS = 0x9002D, xbeK_CTRL_DEL = 0x9002E,
    xbeK_CTRL_PLUS = 0x9006B, xbeK_CTRL_MINUS = 0x9006D,
    xbeK_CTRL_BS = 524415,
};
// Alt+letter: 0x50000 + the upper-case letter.
constexpr int altKey(char letter) {
    return 0x50000 + ((letter >= 'a' && letter <= 'z') ? letter - 'a' + 'A' : letter);
}

// Modifier bits of the translation core (independent of Qt's values).
enum KeyMod : unsigned { kmNone = 0, kmShift = 1, kmCtrl = 2, kmAlt = 4, kmAltGr = 8, kmKeypad = 16 };

// The translation core: a Qt key code (Qt::Key), our modifier bits and the text Qt gives.
// Returns 0 for keys the program does not see (a modifier alone, unknown keys).
int translateKey(int qtKey, unsigned mods, std::u16string_view text);
// The same for a Qt key event (AltGr recognised from the event's modifiers).
int translateKeyEvent(const QKeyEvent& e);

// The reverse: a native key for a key number (for replay and scripted typing).
struct NativeKey {
    int qtKey = 0;        // Qt::Key
    unsigned mods = 0;    // KeyMod bits
    std::u16string text;  // what Qt would deliver as text (may be empty)
    bool valid() const { return qtKey != 0; }
};
NativeKey nativeKey(int nKey);

// Name of a key number for messages and test output ("Shift+Tab", "Alt+F4", "a").
std::string keyName(int nKey);

}  // namespace zev::xbp
