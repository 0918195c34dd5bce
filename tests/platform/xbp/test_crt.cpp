// The text console: colour texts, the character grid after output, frames, attributes,
// MENU TO with keys, and the console window with its cell size, close key and null console.
#include <QWidget>

#include <deque>
#include <string>

#include "platform/base/cp850.h"
#include "platform/dev/devices.h"
#include "platform/rt/functions.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpcrt.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace zev::literals;

// Keys handed to MENU TO one by one; running out is a test failure, not a hang.
CrtScreen::KeyReader keys(std::deque<int> list) {
    auto q = std::make_shared<std::deque<int>>(std::move(list));
    return [q] {
        if (q->empty()) throw std::runtime_error("no key left");
        const int k = q->front();
        q->pop_front();
        return k;
    };
}

TEST(CrtColors, ColourTexts) {
    struct Case {
        const char* pair;
        int attr;
    } cases[] = {
        {"GR+/B", 0x1E}, {"W+/R", 0x4F}, {"N/W", 0x70}, {"BG+/N", 0x0B}, {"RB/G", 0x25},
        {"W/N", 0x07},   {"w+/b", 0x1F}, {"R", 0x04},    {"7/1", 0x17},   {"W/B*", 0x97},
        {"", -1},        {"Q/N", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(parseColorPair(c.pair), c.attr) << c.pair;

    const CrtColors base;
    const CrtColors c = parseColorSpec("GR+/B,W+/R,,,N/W", base);
    EXPECT_EQ(c.standard, 0x1E);
    EXPECT_EQ(c.enhanced, 0x4F);
    EXPECT_EQ(c.border, base.border);  // empty entries keep their colour
    EXPECT_EQ(c.background, base.background);
    EXPECT_EQ(c.unselected, 0x70);
    const CrtColors alert = parseColorSpec("W+/R,BG+/N,,,W/R", c);
    EXPECT_EQ(alert.standard, 0x4F);
    EXPECT_EQ(alert.enhanced, 0x0B);
    EXPECT_EQ(alert.unselected, 0x47);
}

TEST(CrtScreenGrid, OutputIsCutAtTheRightEdge) {
    CrtScreen s;
    s.setColor("GR+/B");
    s.say(3, 76, "ABCDEFG");
    EXPECT_EQ(s.line(3).substr(70), "      ABCD");
    EXPECT_EQ(s.attrAt(3, 76), 0x1E);
    EXPECT_EQ(s.attrAt(3, 75), 0x07);
    s.say(24, 0, "Ende");
    s.out("!");
    EXPECT_EQ(s.line(24).substr(0, 6), "Ende! ");
    s.sayColor(10, 0, "rot", "W+/R,N/W");
    EXPECT_EQ(s.attrAt(10, 0), 0x4F);
    EXPECT_EQ(s.colors().standard, 0x1E);  // the console's own colour is unchanged
    EXPECT_EQ(s.maxRow(), 24);
    EXPECT_EQ(s.maxCol(), 79);
}

TEST(CrtScreenGrid, FramesClearingAndAttributes) {
    CrtScreen s(6, 10);
    s.box(0, 0, 2, 4);
    EXPECT_EQ(s.dump(), "\xC9\xCD\xCD\xCD\xBB     \n"
                        "\xBA   \xBA     \n"
                        "\xC8\xCD\xCD\xCD\xBC     \n"
                        "          \n"
                        "          \n"
                        "          ");
    s.say(4, 0, "abcdefghij");
    s.box(3, 5, 5, 9, " ");  // a single blank: a frame of blanks
    EXPECT_EQ(s.line(4), "abcde ghi ");  // only the frame cells change
    s.box(0, 6, 2, 9, "+-+|+-+|.");  // a ninth character fills the inside
    EXPECT_EQ(s.line(1).substr(6), "|..|");
    s.say(0, 0, "XYZ");
    s.setAttr(0, 1, 1, 2, 0x30);  // the characters stay, the colour changes
    EXPECT_EQ(s.line(0).substr(0, 3), "XYZ");
    EXPECT_EQ(s.attrAt(0, 1), 0x30);
    s.setColor("W/B");
    s.clearRect(0, 0, 0, 1);
    EXPECT_EQ(s.line(0).substr(0, 3), "  Z");
    EXPECT_EQ(s.attrAt(0, 0), 0x17);
    const std::string saved = s.save(0, 0, 1, 2);
    s.clear();
    s.restore(0, 0, 1, 2, saved);
    EXPECT_EQ(s.line(0).substr(0, 3), "  Z");
    EXPECT_EQ(s.attrAt(0, 2), 0x30);
}

class CrtMenu : public ::testing::Test {
protected:
    CrtScreen s;
    void SetUp() override {
        crtWrap() = false;
        s.setColor("N/W,W+/R");
    }
    void addPrompts() {
        const char* items[] = {"1  Anlegen", "2  Ansehen / \x8Endern", "L  L\x94schen", "-", "!, F10 oder ESC = Ende"};
        int row = 8;
        for (const char* item : items) s.prompt(row++, 30, item);
    }
    void TearDown() override { crtWrap() = false; }
};

TEST_F(CrtMenu, KeysChooseAPrompt) {
    struct Case {
        const char* what;
        std::deque<int> keys;
        bool wrap;
        int chosen;
    } cases[] = {
        {"enter takes the first", {xbeK_ENTER}, false, 1},
        {"down twice", {xbeK_DOWN, xbeK_DOWN, xbeK_ENTER}, false, 3},
        {"text-mode arrows", {24, 24, 5, 13}, false, 2},
        {"first letter selects at once", {'l'}, false, 3},
        {"the separator line by its letter", {'-'}, false, 4},
        {"the last by '!'", {'!'}, false, 5},
        {"esc gives 0", {xbeK_DOWN, xbeK_ESC}, false, 0},
        {"up at the top stays without wrap", {xbeK_UP, xbeK_ENTER}, false, 1},
        {"up at the top wraps", {xbeK_UP, xbeK_ENTER}, true, 5},
        {"down at the bottom wraps", {xbeK_END, xbeK_DOWN, xbeK_ENTER}, true, 1},
        {"a posted PgDn takes the current", {xbeK_DOWN, xbeK_PGDN}, false, 2},
        {"unknown letters are ignored", {'x', xbeK_F5, xbeK_DOWN, xbeK_ENTER}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addPrompts();
        crtWrap() = c.wrap;
        EXPECT_EQ(s.menuTo(1, keys(c.keys)), c.chosen);
        EXPECT_EQ(s.promptCount(), 0u);
    }
}

TEST_F(CrtMenu, CurrentPromptIsShownEnhanced) {
    addPrompts();
    int seenAttr = -1;
    auto q = keys({xbeK_DOWN, xbeK_ENTER});
    int calls = 0;
    EXPECT_EQ(s.menuTo(1, [&] {
        if (++calls == 2) seenAttr = s.attrAt(9, 30);
        return q();
    }),
              2);
    EXPECT_EQ(seenAttr, 0x4F);
    EXPECT_EQ(s.attrAt(8, 30), 0x70);
    EXPECT_EQ(s.line(10).substr(30, 10), "L  L\x94schen");
    EXPECT_EQ(s.menuTo(1, keys({})), 0);  // no prompts: nothing to choose
}

TEST_F(CrtMenu, StartsAtTheGivenPrompt) {
    addPrompts();
    EXPECT_EQ(s.menuTo(4, keys({xbeK_ENTER})), 4);
}

// ---- the window ---------------------------------------------------------------------------

class CrtWindow : public XbpTest {};

TEST_F(CrtWindow, CellsFollowTheDesktop) {
    auto crt = XbpPart::make<XbpCrt>();
    const double h = 600.0;
    crt->initCrt(obj(AppDesktop()), {}, Value::array({Value(0), Value((h - 25 * (h / 28)) / 2)}), Value(25),
                 Value(80), Value("Textfenster"), Value(false));
    crt->create();
    EXPECT_DOUBLE_EQ(crt->cellWidth(), 10.0);
    EXPECT_NEAR(crt->cellHeight(), 21.43, 0.01);
    EXPECT_EQ(crt->currentSize(), (XbpSize{800, 536}));
    EXPECT_EQ(crt->currentPos(), (XbpPoint{0, 32}));
    EXPECT_EQ(crt->widget()->windowTitle(), QString("Textfenster"));
    EXPECT_EQ(crt->fontName, "8.Arial");
    EXPECT_TRUE(crt->isDerivedFrom("XbpCrt"));
    crt->destroy();
}

TEST_F(CrtWindow, OutputGoesToTheConsoleWindowElseToTheNullConsole) {
    console().say(3, 76, "ok");
    EXPECT_EQ(&console(), &nullConsole());
    EXPECT_EQ(nullConsole().line(3).substr(76, 2), "ok");
    auto crt = XbpPart::make<XbpCrt>();
    crt->initCrt(obj(AppDesktop()), {}, {}, {}, {}, Value("x"), Value(true));
    crt->create();
    SetAppWindow(crt);
    EXPECT_EQ(&console(), &crt->screen());
    console().setColor("GR+/B,W+/R,,,N/W");
    console().say(0, 0, "Hallo"_cp);
    EXPECT_EQ(crt->screen().line(0).substr(0, 5), "Hallo");
    EXPECT_EQ(crt->screen().attrAt(0, 0), 0x1E);
    crt->destroy();
    EXPECT_EQ(&console(), &nullConsole());
}

// The device functions write into the one text console: the hidden one before a text
// window exists, the window while it is there, the hidden one again after it is gone.
TEST_F(CrtWindow, DeviceOutputLandsInTheTextConsole) {
    dev::registerDevFunctions();
    dev::Devices::instance().reset();
    auto call = [](const char* fn, std::initializer_list<Value> args) { Functions::call(fn, args); };
    call("DevPos", {Value(4), Value(70)});
    call("DevOut", {Value("vorher")});
    EXPECT_EQ(nullConsole().line(4).substr(70, 6), "vorher");

    auto crt = XbpPart::make<XbpCrt>();
    crt->initCrt(obj(AppDesktop()), {}, {}, {}, {}, Value("Text"), Value(true));
    crt->create();
    SetAppWindow(crt);
    const CrtScreen& grid = crt->screen();
    call("DevPos", {Value(2), Value(5)});
    call("DevOut", {Value("Größe"_cp)});
    call("QOut", {Value("Zeile"), Value("zwei")});
    call("QQOut", {Value("!")});
    EXPECT_EQ(grid.line(2).substr(5, 5), "Größe"_cp);
    EXPECT_EQ(grid.line(3).substr(0, 12), "Zeile zwei! ");
    EXPECT_EQ(nullConsole().line(2).substr(5, 5), "     ") << "nothing reaches the hidden console";
    // QOut on the last row scrolls the grid up.
    call("DevPos", {Value(24), Value(0)});
    call("DevOut", {Value("unten")});
    call("QOut", {Value("neu")});
    EXPECT_EQ(grid.line(23).substr(0, 5), "unten");
    EXPECT_EQ(grid.line(24).substr(0, 4), "neu ");
    EXPECT_EQ(grid.line(2).substr(0, 12), "Zeile zwei! ");

    crt->destroy();
    call("DevPos", {Value(5), Value(0)});
    call("DevOut", {Value("danach")});
    EXPECT_EQ(nullConsole().line(5).substr(0, 6), "danach");
}

TEST_F(CrtWindow, ClosingPostsPgDnAndKeepsTheWindow) {
    auto crt = XbpPart::make<XbpCrt>();
    crt->initCrt(obj(AppDesktop()), {}, {}, {}, {}, Value("x"), Value(true));
    crt->create();
    drain();
    crt->handleEvent(xbeP_Close, Value(), Value());
    Value mp1, mp2;
    XbpPtr target;
    EXPECT_EQ(AppEvent(mp1, mp2, target, 10), xbeP_Keyboard);
    EXPECT_EQ(mp1.n(), xbeK_PGDN);
    EXPECT_EQ(target, crt);
    EXPECT_FALSE(crt->isDestroyed());
    crt->destroy();
}

TEST_F(CrtWindow, MenuReadsTypedKeysFromTheQueue) {
    auto crt = XbpPart::make<XbpCrt>();
    crt->initCrt(obj(AppDesktop()), {}, {}, {}, {}, Value("Men\x81"), Value(true));
    crt->create();
    SetAppWindow(crt);
    SetAppFocus(crt);
    drain();
    console().prompt(5, 10, "Eins");
    console().prompt(6, 10, "Zwei");
    console().prompt(7, 10, "Drei");
    ScriptedUser script;
    script.key(xbeK_DOWN).key(xbeK_DOWN).key(xbeK_ENTER).install();
    EXPECT_EQ(menuTo(1), 3);
    // The close box during a menu: PgDn takes the current prompt.
    console().prompt(5, 10, "Eins");
    console().prompt(6, 10, "Zwei");
    ScriptedUser closing;
    closing.key(xbeK_DOWN).closeWindow([crt] { return crt; }).install();
    EXPECT_EQ(menuTo(1), 2);
    crt->destroy();
}

}  // namespace
}  // namespace zev::xbp::testing
