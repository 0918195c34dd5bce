// The text procedure window with the text-mode menus inside it, the box drawing, the
// positioned-output stand-in, window centring, function-key texts, and the global error
// handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fixtures.h"
#include "platform/base/cp850.h"
#include "platform/macro/macro.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keyboard.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpcrt.h"
#include "platform/xbp/xbpdialog.h"
#include "start/box_menu.h"
#include "start/error_handler.h"
#include "start/function_keys.h"
#include "start/globals.h"
#include "start/sage.h"
#include "start/text_window.h"

using namespace zev;
using namespace zev::test;
using namespace zev::xbp;
using namespace zev::literals;

namespace {

class TextModeTest : public ::testing::Test {
protected:
    void SetUp() override { start::declareSettingsGlobals(); }

    // Runs `body` as a text procedure inside RunDosWin, with the scripted keys.
    void runInTextWindow(std::function<void()> body, ScriptedUser& u) {
        static std::function<void()> current;
        current = std::move(body);
        Functions::add("ZevTestProc", [](Args&) {
            current();
            return Value();
        });
        u.install();
        RunDosWin({}, "ZevTestProc", {}, {}, Value("Textfenster"), Args{});
    }

    TempWorkDir dir;
    RuntimeGuard runtime;
};

struct MenuCase {
    const char* name;
    std::function<std::string()> menu;
    std::vector<int> keys;
    std::string result;
};

}  // namespace

TEST_F(TextModeTest, FixedMenusAnswerWithOneCharacter) {
    std::vector<MenuCase> cases = {
        {"separator line", AalMenu, {'-'}, "4"},
        {"L selects the third item", AalMenu, {'L'}, "3"},
        {"Esc", AalMenu, {xbeK_ESC}, "0"},
        {"first item by Enter", Aal2Menu, {xbeK_ENTER}, "1"},
        {"Up wraps to the last item", AdMenu, {xbeK_UP, xbeK_ENTER}, "!"},
        {"arrows", AaluMenu, {xbeK_DOWN, xbeK_DOWN, xbeK_DOWN, xbeK_ENTER}, "4"},
        {"new mask", AalnMenu, {'N'}, "4"},
        {"end item by its first character", AaludMenu, {'!'}, "!"},
        {"Esc in the print menu", AdMenu, {xbeK_ESC}, "0"},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUser u;
        for (int k : c.keys) u.key(k);
        std::string result, cFunk;
        runInTextWindow([&] {
            PrivateFrame frame;
            frame.declare("cFunk");
            result = c.menu();
            cFunk = vars::get("cFunk").str();
        }, u);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cFunk, c.result);
        EXPECT_TRUE(u.done());
    }
    EXPECT_FALSE(vars::exists("cFunk"));  // nobody outside declared it
}

TEST_F(TextModeTest, MenuBoxFrameTitleShadowAndItems) {
    ScriptedUser u;
    std::vector<std::string> rows;
    int shadowBottom = -1, shadowRight = -1, inside = -1;
    runInTextWindow([&] {
        ScriptedUser* s = ScriptedUser::current();
        s->check([&] {
            CrtScreen& con = console();
            for (int r = 6; r <= 16; ++r) rows.push_back(con.line(r));
            shadowBottom = con.attrAt(16, 30);
            shadowRight = con.attrAt(10, 61);
            inside = con.attrAt(10, 30);
        });
        s->key(xbeK_ESC);
        AalnMenu();
    }, u);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0].substr(26, 29), "[ Bitte Funktion eingeben : ]");
    EXPECT_EQ(rows[3].substr(28, 25), "1  Anlegen (alt)         ");
    EXPECT_EQ(rows[4].substr(28, 25), "2  Ansehen / Ändern (alt)"_cp);
    EXPECT_EQ(rows[7].substr(28, 25), "!, F10 oder ESC = Ende   ");
    EXPECT_EQ(shadowBottom, 7);
    EXPECT_EQ(shadowRight, 7);
    EXPECT_NE(inside, 7);
}

TEST_F(TextModeTest, BoxMenuRefusesWhatItCannotShow) {
    std::vector<Value> many(25, Value("Punkt"));
    std::string before = console().dump();
    EXPECT_TRUE(BoxMenu(Value::array(many)).isNil());
    EXPECT_TRUE(BoxMenu(Value::array({Value("a"), Value(3)})).isNil());
    EXPECT_TRUE(BoxMenu(Value()).isNil());
    EXPECT_EQ(console().dump(), before);
}

TEST_F(TextModeTest, NarrowBoxWidensToTheLongestItem) {
    ScriptedUser u;
    Value chosen;
    std::string frameRow;
    runInTextWindow([&] {
        ScriptedUser::current()->check([&] { frameRow = console().line(2); });
        ScriptedUser::current()->key(xbeK_DOWN).key(xbeK_ENTER);
        chosen = BoxMenu(Value::array({Value(std::string(30, 'a')), Value(std::string(30, 'b'))}),
                         Value(2), Value(10), Value(8), Value(20), {}, {}, {}, {});
    }, u);
    EXPECT_EQ(chosen.n(), 2);
    EXPECT_EQ(frameRow[10], '\xC9');
    EXPECT_EQ(frameRow[43], '\xBB');  // left 10 + 30 + 3
}

TEST_F(TextModeTest, TextWindowGeometryAndCloseDeliversPgDn) {
    ScriptedUser u;
    int key = 0;
    XbpPtr crtSeen;
    u.closeWindow([&] { return crtSeen; });
    runInTextWindow([&] {
        crtSeen = appWindow();
        auto crt = std::dynamic_pointer_cast<XbpCrt>(crtSeen);
        ASSERT_TRUE(crt);
        EXPECT_EQ(crt->currentPos(), (XbpPoint{0, 32}));
        EXPECT_DOUBLE_EQ(crt->cellWidth(), 10.0);
        EXPECT_NEAR(crt->cellHeight(), 21.43, 0.01);
        EXPECT_EQ(crt->title.str(), "Textfenster");
        EXPECT_EQ(crt->modalState(), 2);
        key = readConsoleKey();
        EXPECT_FALSE(crt->isDestroyed());  // still there until the procedure returns
    }, u);
    EXPECT_EQ(key, xbeK_PGDN);
    EXPECT_TRUE(crtSeen->isDestroyed());
    EXPECT_EQ(modalTop(), nullptr);
}

TEST_F(TextModeTest, ScreenCenterHalvesTheDifferences) {
    auto dlg = XbpPart::make<XbpDialog>();
    dlg->init({}, {}, pointValue({0, 0}), sizeValue({300, 200}));
    dlg->create();
    Value pos = ScreenCenter(Value(std::static_pointer_cast<Object>(dlg)), true);
    EXPECT_EQ(pos.at(1).n(), 250);
    EXPECT_EQ(pos.at(2).n(), 200);
    EXPECT_EQ(dlg->currentPos(), (XbpPoint{250, 200}));
    dlg->setSize({301, 201});
    pos = ScreenCenter(Value(std::static_pointer_cast<Object>(dlg)));
    EXPECT_DOUBLE_EQ(pos.at(1).n(), 249.5);
    dlg->destroy();
}

TEST_F(TextModeTest, PositionedOutputStandIn) {
    Sage(Value(3), Value(76), Value("D/L"));
    EXPECT_EQ(console().line(3).substr(76, 3), "D/L");
    vars::assign("cLPTSCR", Value("P"));
    Sage(Value(4), Value(0), Value("nicht hier"));
    EXPECT_EQ(console().line(4).substr(0, 10), std::string(10, ' '));
    std::string seen;
    setSageWriter([&](const Value&, const Value&, const Value& s) {
        seen = s.str();
        return Value();
    });
    Sage(Value(1), Value(1), Value("gedruckt"));
    setSageWriter({});
    EXPECT_EQ(seen, "gedruckt");
}

TEST_F(TextModeTest, ErrorHandlerEndsWithLogOnlyWhenTheUserSaysSo) {
    ErrorInfo e;
    e.description = "Datei nicht gefunden";
    e.operation = "DbUseArea";
    e.fileName = "best.dbf";
    e.args = {Value("best")};
    std::string entry = start::errorLogEntry(e);
    for (const char* part : {"Datei nicht gefunden", "DbUseArea", "best.dbf", "Argument 1: best"})
        EXPECT_NE(entry.find(part), std::string::npos) << part;

    ScriptedUser no;
    no.answer(XBPMB_RET_NO);
    no.install();
    EXPECT_TRUE(start::programErrorHandler(e).isNil());
    EXPECT_FALSE(std::filesystem::exists(start::kErrorLogFile));

    ScriptedUser yes;
    yes.answer(XBPMB_RET_YES);
    yes.install();
    EXPECT_THROW(start::programErrorHandler(e), QuitProgram);
    EXPECT_TRUE(std::filesystem::exists(start::kErrorLogFile));
}

namespace {

// What an action leaves in the keyboard buffer when it runs.
std::string typedBy(const Value& action) {
    xbp::ClearTypeahead();
    evalBlock(action, {});
    std::string typed;
    while (const int k = xbp::Inkey()) typed += static_cast<char>(k);
    return typed;
}

}  // namespace

TEST_F(TextModeTest, FunctionKeyNumbersOfTheTextMode) {
    struct Case {
        int nFKey;
        int textKey;
    } cases[] = {{1, 28}, {2, -1}, {9, -8}, {10, -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nFKey);
        Functions::call("__SETFUNCTION", {Value(c.nFKey), Value("F-Text")});
        ASSERT_TRUE(xbp::SetKey(c.textKey).isBlock());
        EXPECT_EQ(typedBy(xbp::SetKey(c.textKey)), "F-Text");
    }
    EXPECT_TRUE(xbp::SetKey(0).isNil());
    EXPECT_TRUE(xbp::SetKey(-10).isNil());
}

TEST_F(TextModeTest, SecondAssignmentReplacesAndAnswersTheFirst) {
    EXPECT_TRUE(SetFunction(9, "  4711").isNil());
    const Value first = xbp::SetKey(-8);
    const Value previous = SetFunction(9, "  4712");
    EXPECT_TRUE(previous.exactEquals(first));
    EXPECT_EQ(typedBy(previous), "  4711");  // each action keeps the text of its own call
    EXPECT_EQ(typedBy(xbp::SetKey(-8)), "  4712");
}

// The case window's use: the order number, six places right-aligned, on F9; F9 in the text
// window types it as if the user had typed it.
TEST_F(TextModeTest, F9TypesTheOrderNumberInATextModeWait) {
    macro::eval("__SETFUNCTION(9, Str(123, 6))");
    ScriptedUser u;
    u.key(xbeK_F9).key(xbeK_ESC);
    std::vector<int> keys;
    runInTextWindow([&] {
        for (int i = 0; i < 7; ++i) keys.push_back(readConsoleKey());
    }, u);
    EXPECT_EQ(keys, (std::vector<int>{' ', ' ', ' ', '1', '2', '3', xbeK_ESC}));
    EXPECT_TRUE(u.done());
}
