// The key translation table: Qt key events to the program's key numbers and back.
#include <gtest/gtest.h>

#include <Qt>

#include "platform/base/cp850.h"
#include "platform/xbp/keys.h"

namespace zev::xbp {
namespace {

struct KeyCase {
    const char* name;
    int qtKey;
    unsigned mods;
    std::u16string text;
    int expected;
};

// Every key of the program's key list, as Qt reports it.
const KeyCase kCases[] = {
    {"Backspace", Qt::Key_Backspace, kmNone, u"\b", 8},
    {"Tab", Qt::Key_Tab, kmNone, u"\t", 9},
    {"Enter", Qt::Key_Return, kmNone, u"\r", 13},
    {"keypad Enter", Qt::Key_Enter, kmKeypad, u"\r", 13},
    {"Esc", Qt::Key_Escape, kmNone, u"\x1b", 27},
    {"Ctrl+D", Qt::Key_D, kmCtrl, u"\x04", 4},
    {"Ctrl+T", Qt::Key_T, kmCtrl, u"\x14", 20},
    {"Ctrl+U", Qt::Key_U, kmCtrl, u"\x15", 21},
    {"Ctrl+Y", Qt::Key_Y, kmCtrl, u"\x19", 25},
    {"Ctrl+A", Qt::Key_A, kmCtrl, u"", 1},
    {"Ctrl+Z", Qt::Key_Z, kmCtrl, u"", 26},
    {"Ctrl+Shift+C", Qt::Key_C, kmCtrl | kmShift, u"", 3},
    {"space", Qt::Key_Space, kmNone, u" ", 32},
    {"comma", Qt::Key_Comma, kmNone, u",", 44},
    {"period", Qt::Key_Period, kmNone, u".", 46},
    {"asterisk", Qt::Key_Asterisk, kmShift, u"*", 42},
    {"underscore", Qt::Key_Underscore, kmShift, u"_", 95},
    {"a", Qt::Key_A, kmNone, u"a", 'a'},
    {"Shift+a", Qt::Key_A, kmShift, u"A", 'A'},
    {"digit 5", Qt::Key_5, kmNone, u"5", '5'},
    {"keypad 5", Qt::Key_5, kmKeypad, u"5", '5'},
    {"keypad comma", Qt::Key_Comma, kmKeypad, u",", 44},
    {"umlaut ae", Qt::Key_Adiaeresis, kmNone, u"\u00e4", 0x84},
    {"sharp s", Qt::Key_ssharp, kmNone, u"\u00df", 0xE1},
    {"euro", 0x20AC, kmNone, u"\u20ac", 213},
    {"PgUp", Qt::Key_PageUp, kmNone, u"", 65569},
    {"PgDn", Qt::Key_PageDown, kmNone, u"", 65570},
    {"End", Qt::Key_End, kmNone, u"", 65571},
    {"Home", Qt::Key_Home, kmNone, u"", 65572},
    {"Left", Qt::Key_Left, kmNone, u"", 65573},
    {"Up", Qt::Key_Up, kmNone, u"", 65574},
    {"Right", Qt::Key_Right, kmNone, u"", 65575},
    {"Down", Qt::Key_Down, kmNone, u"", 65576},
    {"keypad Down (NumLock off)", Qt::Key_Down, kmKeypad, u"", 65576},
    {"Ins", Qt::Key_Insert, kmNone, u"", 65581},
    {"Del", Qt::Key_Delete, kmNone, u"", 65582},
    {"F1", Qt::Key_F1, kmNone, u"", 65648},
    {"F4", Qt::Key_F4, kmNone, u"", 65651},
    {"F5", Qt::Key_F5, kmNone, u"", 65652},
    {"F6", Qt::Key_F6, kmNone, u"", 65653},
    {"F10", Qt::Key_F10, kmNone, u"", 65657},
    {"Shift+Tab as Backtab", Qt::Key_Backtab, kmShift, u"", 131081},
    {"Shift+Tab as Tab", Qt::Key_Tab, kmShift, u"", 131081},
    {"Shift+PgUp", Qt::Key_PageUp, kmShift, u"", 196641},
    {"Shift+PgDn", Qt::Key_PageDown, kmShift, u"", 196642},
    {"Shift+End", Qt::Key_End, kmShift, u"", 196643},
    {"Shift+Home", Qt::Key_Home, kmShift, u"", 196644},
    {"Shift+Left", Qt::Key_Left, kmShift, u"", 196645},
    {"Shift+Right", Qt::Key_Right, kmShift, u"", 196647},
    {"Shift+Up", Qt::Key_Up, kmShift, u"", 196646},
    {"Shift+Down", Qt::Key_Down, kmShift, u"", 196648},
    {"Shift+Ins", Qt::Key_Insert, kmShift, u"", 196653},
    {"Shift+Del", Qt::Key_Delete, kmShift, u"", 196654},
    {"Alt+Up", Qt::Key_Up, kmAlt, u"", 327718},
    {"Alt+Down", Qt::Key_Down, kmAlt, u"", 327720},
    {"Alt+F4", Qt::Key_F4, kmAlt, u"", 327795},
    {"Alt+F12", Qt::Key_F12, kmAlt, u"", 327803},
    {"Alt+A", Qt::Key_A, kmAlt, u"a", 327745},
    {"Alt+D", Qt::Key_D, kmAlt, u"d", 327748},
    {"Alt+E", Qt::Key_E, kmAlt, u"e", 327749},
    {"Alt+G", Qt::Key_G, kmAlt, u"g", 327751},
    {"Alt+K", Qt::Key_K, kmAlt, u"k", 327755},
    {"Alt+M", Qt::Key_M, kmAlt, u"m", 327757},
    {"Alt+O", Qt::Key_O, kmAlt, u"o", 327759},
    {"Alt+P", Qt::Key_P, kmAlt, u"p", 327760},
    {"Alt+S", Qt::Key_S, kmAlt, u"s", 327763},
    {"Alt+T", Qt::Key_T, kmAlt, u"t", 327764},
    {"Alt+W", Qt::Key_W, kmAlt, u"w", 327767},
    {"Alt+X", Qt::Key_X, kmAlt, u"x", 327768},
    {"Alt+Y", Qt::Key_Y, kmAlt, u"y", 327769},
    {"Alt+Z", Qt::Key_Z, kmAlt, u"z", 327770},
    {"Alt+Shift+z stays the upper-case letter", Qt::Key_Z, kmAlt | kmShift, u"Z", 327770},
    {"Ctrl+PgUp", Qt::Key_PageUp, kmCtrl, u"", 589857},
    {"Ctrl+PgDn", Qt::Key_PageDown, kmCtrl, u"", 589858},
    {"Ctrl+End", Qt::Key_End, kmCtrl, u"", 589859},
    {"Ctrl+Home", Qt::Key_Home, kmCtrl, u"", 589860},
    {"Ctrl+Left", Qt::Key_Left, kmCtrl, u"", 589861},
    {"Ctrl+Right", Qt::Key_Right, kmCtrl, u"", 589863},
    {"Ctrl+Ins", Qt::Key_Insert, kmCtrl, u"", 589869},
    {"Ctrl+Del", Qt::Key_Delete, kmCtrl, u"", 589870},
    {"Ctrl+keypad plus", Qt::Key_Plus, kmCtrl | kmKeypad, u"+", 589931},
    {"Ctrl+keypad minus", Qt::Key_Minus, kmCtrl | kmKeypad, u"-", 589933},
    {"keypad plus alone is the character", Qt::Key_Plus, kmKeypad, u"+", '+'},
    {"Ctrl+Backspace", Qt::Key_Backspace, kmCtrl, u"\x7f", 524415},
    // AltGr composes characters and is never Alt (nor Ctrl).
    {"AltGr+Q = @", Qt::Key_At, kmAltGr, u"@", '@'},
    {"AltGr as Ctrl+Alt + E = euro", 0x20AC, kmAltGr | kmCtrl | kmAlt, u"\u20ac", 213},
    {"AltGr+< = |", Qt::Key_Bar, kmAltGr, u"|", '|'},
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, QtKeyGivesTheProgramsNumber) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(translateKey(c.qtKey, c.mods, c.text), c.expected) << c.name;
}

TEST_P(KeyTable, NumberReplaysAsAKeyThatTranslatesBack) {
    const KeyCase& c = GetParam();
    NativeKey k = nativeKey(c.expected);
    ASSERT_TRUE(k.valid()) << c.name;
    EXPECT_EQ(translateKey(k.qtKey, k.mods, k.text), c.expected) << c.name << " via " << keyName(c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, KeyTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) {
                             std::string n;
                             for (const char* p = i.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n + "_" + std::to_string(i.index);
                         });

TEST(Keys, ModifiersAloneAreNoKeys) {
    EXPECT_EQ(translateKey(Qt::Key_Shift, kmShift, u""), 0);
    EXPECT_EQ(translateKey(Qt::Key_Alt, kmAlt, u""), 0);
    EXPECT_EQ(translateKey(Qt::Key_AltGr, kmAltGr, u""), 0);
    EXPECT_EQ(translateKey(Qt::Key_Control, kmCtrl, u""), 0);
}

TEST(Keys, EveryCharacterOfTheCodePageRoundTrips) {
    for (int c = 32; c <= 255; ++c) {
        if (c == 127) continue;
        NativeKey k = nativeKey(c);
        ASSERT_TRUE(k.valid()) << c;
        EXPECT_EQ(translateKey(k.qtKey, k.mods, k.text), c) << "cp850 byte " << c;
    }
}

TEST(Keys, CtrlLettersRoundTrip) {
    for (int c = 1; c <= 26; ++c) {
        if (c == 8 || c == 9 || c == 13) continue;  // Backspace, Tab, Enter take these numbers
        NativeKey k = nativeKey(c);
        EXPECT_EQ(translateKey(k.qtKey, k.mods, k.text), c);
    }
}

TEST(Keys, BackspaceTabAndEnterReplayAsThemselvesNotAsCtrlLetters) {
    EXPECT_EQ(nativeKey(8).qtKey, Qt::Key_Backspace);
    EXPECT_EQ(nativeKey(9).qtKey, Qt::Key_Tab);
    EXPECT_EQ(nativeKey(13).qtKey, Qt::Key_Return);
    EXPECT_EQ(nativeKey(13).mods, kmNone);
    EXPECT_EQ(nativeKey(27).qtKey, Qt::Key_Escape);
}

TEST(Keys, FunctionKeysWithEveryModifier) {
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(translateKey(Qt::Key_F1 + f, kmNone, u""), 0x10070 + f);
        EXPECT_EQ(translateKey(Qt::Key_F1 + f, kmShift, u""), 0x30070 + f);
        EXPECT_EQ(translateKey(Qt::Key_F1 + f, kmAlt, u""), 0x50070 + f);
        EXPECT_EQ(translateKey(Qt::Key_F1 + f, kmCtrl, u""), 0x90070 + f);
    }
}

TEST(Keys, NamesForMessages) {
    EXPECT_EQ(keyName(131081), "Shift+Tab");
    EXPECT_EQ(keyName(327795), "Alt+F4");
    EXPECT_EQ(keyName(4), "Ctrl+D");
}

}  // namespace
}  // namespace zev::xbp
