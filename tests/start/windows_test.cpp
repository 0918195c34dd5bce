// The modal message window, the modal prompt with its pick list, the help-text viewer and
// the focus highlighting of entry fields, run with a scripted user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbplistbox.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"
#include "start/focus_hilite.h"
#include "start/modal_dialog.h"
#include "start/modal_fen.h"

using namespace zev;
using namespace zev::test;
using namespace zev::xbp;

namespace {

std::shared_ptr<XbpDialog> topDialog() { return std::dynamic_pointer_cast<XbpDialog>(modalTop()); }

template <class T>
std::vector<std::shared_ptr<T>> partsOf(const XbpPtr& parent) {
    std::vector<std::shared_ptr<T>> found;
    for (const XbpPtr& c : parent->childList())
        if (auto p = std::dynamic_pointer_cast<T>(c)) found.push_back(p);
    return found;
}

template <class T>
std::shared_ptr<T> partOfTop() {
    auto all = partsOf<T>(topDialog()->drawingArea());
    return all.empty() ? nullptr : all.front();
}

class WindowTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    RuntimeGuard runtime;
    ScriptedUser user;
};

// ---- ModalFen ----------------------------------------------------------------------------

struct FenCase {
    const char* name;
    Value text;
    std::vector<std::string> lines;
    int key;  // 0: click OK
    std::string result;
};

TEST_F(WindowTest, MessageWindowLinesAndAnswers) {
    const std::string three = "Rechnung wird schon bearbeitet! ; Nochmal versuchen? ; (Abbrechen mit ESC) ";
    std::vector<FenCase> cases = {
        {"three lines, Esc", Value(three),
         {"Rechnung wird schon bearbeitet! ", " Nochmal versuchen? ", " (Abbrechen mit ESC) "},
         xbeK_ESC, "ESC"},
        {"three lines, Enter", Value(three), {}, xbeK_ENTER, "!"},
        {"three lines, F10", Value(three), {}, xbeK_F10, "!"},
        {"three lines, OK", Value(three), {}, 0, ""},
        {"three lines, Space presses OK", Value(three), {}, xbeK_SPACE, ""},
        {"empty text", Value(""), {}, 0, ""},
        {"leading semicolon", Value(";Text"), {}, 0, ";Text"},
        {"empty line ends the text", Value("Eins;;Zwei;Drei"), {"Eins"}, 0, ";Zwei;Drei"},
    };
    for (const FenCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUser u;
        std::vector<std::string> shown;
        bool okFocused = false;  // the one button has the focus, as in any box
        u.check([&] {
            for (auto& s : partsOf<XbpStatic>(topDialog()->drawingArea()))
                shown.push_back(s->caption().str());
            okFocused = focusPart() && focusPart() == XbpPtr(partOfTop<XbpPushButton>());
        });
        if (c.key)
            u.key(c.key);
        else
            u.click([] { return XbpPtr(partOfTop<XbpPushButton>()); });
        u.install();
        EXPECT_EQ(ModalFen(c.text), c.result);
        EXPECT_TRUE(okFocused);
        if (!c.lines.empty() || c.text.str().empty() || c.text.str()[0] == ';') {
            EXPECT_EQ(shown, c.lines);
        }
        EXPECT_EQ(modalTop(), nullptr);
    }
}

TEST_F(WindowTest, LockNoticeOfTheCurrentRecord) {
    makeTable("best", {{"AUFTRNR", 'N', 6, 0}}, std::vector<Row>(20, Row{Value(1)}));
    rdd::workspace().select(1);
    rdd::workspace().use(false, "best");
    rdd::workspace().current().goTo(17);
    user.check([] {
        auto dlg = topDialog();
        EXPECT_EQ(dlg->title.str(), "A C H T U N G !");
        EXPECT_EQ(dlg->currentSize(), (XbpSize{300, 300}));
        auto lines = partsOf<XbpStatic>(dlg->drawingArea());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->caption().str(), "Datensatz 17 ist z.Zt. gesperrt!");
        EXPECT_EQ(lines[0]->currentPos().y, 195);
        EXPECT_EQ(dlg->drawingArea()->colorBG(), 7);
        EXPECT_TRUE(vars::get("oCB").isObject());
    });
    user.closeWindow([] { return XbpPtr(topDialog()); });
    user.install();
    EXPECT_EQ(ModalFen(), "");
}

TEST_F(WindowTest, ManyLinesRunBelowTheButtonUncut) {
    user.check([] {
        auto lines = partsOf<XbpStatic>(topDialog()->drawingArea());
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[7]->currentPos().y, 225 - 8 * 30);
    });
    user.key(xbeK_ENTER);
    user.install();
    EXPECT_EQ(ModalFen(Value("1;2;3;4;5;6;7;8")), "!");
}

// ---- Modaldialog: the prompt -------------------------------------------------------------

class PromptTest : public WindowTest {
protected:
    void SetUp() override {
        std::vector<Row> rows;
        for (int n : orders) rows.push_back({Value(n), Value("Vor" + std::to_string(n)), Value("Nach")});
        makeTable("best", {{"AUFTRNR", 'N', 6, 0}, {"VORNAME", 'C', 20, 0}, {"NAME", 'C', 20, 0}}, rows);
        rdd::workspace().select(1);
        rdd::workspace().use(false, "best");
        best().createIndex("xauftrnr", "str(auftrnr,6,0)");
        best().goTop();
        best().skip(2);
    }
    rdd::WorkArea& best() { return rdd::workspace().area(1); }
    std::vector<std::string> listLines() {
        auto list = partOfTop<XbpListbox>();
        std::vector<std::string> l;
        for (int i = 1; i <= list->numItems(); ++i) l.push_back(list->getItem(i));
        return l;
    }
    std::vector<int> orders = {90, 100, 101, 105, 128, 129, 130, 140};
};

TEST_F(PromptTest, FromAnOrderNumberListsTheThirtyNumbersAscending) {
    std::vector<std::string> lines;
    user.check([&] { lines = listLines(); }).key(xbeK_ESC);
    user.install();
    Modaldialog("   100", Value("Muster auswählen:"), {}, 333, 500);
    EXPECT_EQ(lines, (std::vector<std::string>{"   100 - Vor100 Nach", "   101 - Vor101 Nach",
                                               "   105 - Vor105 Nach", "   128 - Vor128 Nach",
                                               "   129 - Vor129 Nach"}));
    EXPECT_EQ(best().recNo(), 3u);  // back on the record it was on
    EXPECT_FALSE(best().notifier().suspended());
}

// From 0 every number up to the table's end lies in the range: the list stops at the end of
// the table instead of taking the empty record there again and again.
TEST_F(PromptTest, FromZeroStopsAtTheEndOfTheTable) {
    best().zap();
    for (int n = 1; n <= 12; ++n) {
        best().append();
        best().fieldPut(1, Value(n));
        best().fieldPut(2, Value("Vor" + std::to_string(n)));
        best().fieldPut(3, Value("Nach"));
    }
    best().goTop();
    std::vector<std::string> lines;
    user.check([&] { lines = listLines(); }).key(xbeK_ESC);
    user.install();
    Modaldialog("     0", Value("Muster auswählen:"), {}, 333, 500);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "     1 - Vor1 Nach");
    EXPECT_EQ(lines.back(), "    12 - Vor12 Nach");
}

TEST_F(PromptTest, OtherNarrowWidthListsTheNewestRecordsFirst) {
    std::vector<std::string> lines;
    user.check([&] { lines = listLines(); }).key(xbeK_ESC);
    user.install();
    best().setOrder(0);
    Modaldialog("", Value("Auftrag"), {}, 300, 400);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], "   140 - Vor140 Nach");
    EXPECT_EQ(lines[7], "    90 - Vor90 Nach");
    EXPECT_EQ(lines[29], "    90 - Vor90 Nach");  // fewer than 30: the first repeats
    EXPECT_EQ(best().order(), 1);
    EXPECT_EQ(best().recNo(), 3u);
}

TEST_F(PromptTest, EmptyTableGivesThirtyLinesOfOrderZero) {
    best().zap();
    std::vector<std::string> lines;
    user.check([&] { lines = listLines(); }).key(xbeK_ESC);
    user.install();
    Modaldialog("", Value("Auftrag"), {}, 300, 400);
    EXPECT_EQ(lines, std::vector<std::string>(30, "     0 -  "));
}

struct PromptCase {
    const char* name;
    int width;
    std::function<void(ScriptedUser&)> script;
    std::string result;
};

TEST_F(PromptTest, AnswersOfTheEntryFieldAndTheList) {
    auto list = [] { return XbpPtr(partOfTop<XbpListbox>()); };
    auto ok = [] { return XbpPtr(partOfTop<XbpPushButton>()); };
    auto entryIs = [](std::string want) {
        return [want] { EXPECT_EQ(partOfTop<XbpSLE>()->editBuffer(), want); };
    };
    std::vector<PromptCase> cases = {
        {"Esc in the entry field", 300, [](ScriptedUser& u) { u.key(xbeK_ESC); }, ""},
        {"Esc in the list", 300,
         [&](ScriptedUser& u) { u.key(xbeK_DOWN).key(xbeK_ESC); }, "77"},
        {"double click on a line", 333,
         [&](ScriptedUser& u) {
             u.check([&] {
                 XbpPtr l = list();
                 sendNativeClick(l, {20, l->currentSize().h - 8}, false, true);
             });
         },
         "100"},
        {"Down copies the marked number", 300,
         [&](ScriptedUser& u) {
             u.key(xbeK_DOWN).check(entryIs("140 ")).key(xbeK_DOWN).check(entryIs("130 "))
                 .key(xbeK_UP).check(entryIs("140 ")).key(xbeK_ENTER);
         },
         "140"},
        {"typing in the list starts a new entry", 300,
         [&](ScriptedUser& u) {
             u.key(xbeK_DOWN).type("5").check(entryIs("5")).type("5").key(xbeK_F10);
         },
         "55"},
        {"Enter takes the entry", 300, [](ScriptedUser& u) { u.key(xbeK_END).type("12").key(xbeK_ENTER); }, "7712"},
        {"OK takes the entry in a narrow window", 300,
         [&](ScriptedUser& u) { u.key(xbeK_END).type("3").click(ok); }, "773"},
        {"OK in a wider window keeps the start value", 500,
         [&](ScriptedUser& u) { u.type("3").click(ok); }, "77"},
        {"F10 in a wider window takes the entry", 500,
         [](ScriptedUser& u) { u.key(xbeK_END).type("3").key(xbeK_F10); }, "773"},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUser u;
        c.script(u);
        u.install();
        std::string start = c.width == 333 ? "   100" : "77  ";
        EXPECT_EQ(Modaldialog(start, Value("Auftrag"), {}, c.width, 400), c.result);
        EXPECT_TRUE(u.done());
        EXPECT_EQ(modalTop(), nullptr);
    }
}

// ---- Modaldialog: the help-text viewer ---------------------------------------------------

std::string fileText(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST_F(WindowTest, HelpViewerStoresOnlyWithAltW) {
    std::ofstream("f1.dbf", std::ios::binary) << "F1 Hilfe";
    auto mle = [] { return partOfTop<XbpMLE>(); };
    user.check([&] {
        EXPECT_EQ(mle()->editBuffer(), "F1 Hilfe");
        EXPECT_EQ(mle()->presParamValue(XBP_PP_BGCLR).n(), -47);
        EXPECT_EQ(topDialog()->title.str(), "Bedienungshinweise");
    });
    user.key(xbeK_CTRL_END).type("!").key(xbeK_ESC);
    user.install();
    EXPECT_EQ(Modaldialog("f1.dbf", Value("Bedienungshinweise"), {}, 600, 480), "F1 Hilfe!");
    EXPECT_EQ(fileText("f1.dbf"), "F1 Hilfe");  // shown and returned, not stored

    ScriptedUser again;
    again.key(xbeK_CTRL_END).type("?").key(altKey('W')).type("x").key(xbeK_F10);
    again.install();
    EXPECT_EQ(Modaldialog("f1.dbf", Value("Bedienungshinweise"), {}, 600, 480), "F1 Hilfe?x");
    EXPECT_EQ(fileText("f1.dbf"), "F1 Hilfe?");  // the text at the moment of Alt+W
}

TEST_F(WindowTest, MissingHelpTextShowsEmptyAndAltWCreatesIt) {
    user.type("Neu").key(altKey('W')).key(xbeK_ESC);
    user.install();
    EXPECT_EQ(Modaldialog("f1_AS.dbf", Value("Bedienungshinweise"), {}, 680, 460), "Neu");
    EXPECT_EQ(fileText("f1_AS.dbf"), "Neu");
}

// ---- Focus highlighting -------------------------------------------------------------------

TEST_F(WindowTest, FocusColoursAndTheLastFocusedField) {
    auto dlg = XbpPart::make<XbpDialog>();
    dlg->init({}, {}, pointValue({10, 10}), sizeValue({300, 200}));
    dlg->create();
    auto field = [&](int y) {
        auto s = XbpPart::make<XbpSLE>();
        s->init(Value(dlg->drawingArea()), {}, pointValue({10, y}), sizeValue({100, 24}));
        s->create();
        s->setSlot(Slot::SetInputFocus, start::hiliteBlock());
        s->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
        return s;
    };
    auto a = field(100), b = field(50);
    PrivateFrame frame;
    frame.declare("oFocSle");
    dlg->show();
    SetAppFocus(a);
    user.check([&] {
        SetAppFocus(b);
    });
    user.check([&] {
        EXPECT_EQ(a->colorFG(), 1);
        EXPECT_EQ(a->colorBG(), 0);
        EXPECT_EQ(b->colorFG(), 1);
        EXPECT_EQ(b->colorBG(), 7);
        EXPECT_EQ(partOf(vars::get("oFocSle")), b);
        DeHiliteSle(Value(std::static_pointer_cast<Object>(b)));
        EXPECT_EQ(partOf(vars::get("oFocSle")), b);  // losing the colour keeps oFocSle
        PostAppEvent(xbeP_Close, {}, {}, dlg);
    });
    user.install();
    Value mp1, mp2;
    XbpPtr target;
    int n = 0;
    while (n != xbeP_Close) {
        n = AppEvent(mp1, mp2, target);
        if (target) target->handleEvent(n, mp1, mp2);
    }
    dlg->destroy();
}

TEST_F(WindowTest, HighlightWithoutDeclaredVariableKeepsNothing) {
    auto dlg = XbpPart::make<XbpDialog>();
    dlg->create();
    auto s = XbpPart::make<XbpSLE>();
    s->init(Value(dlg->drawingArea()), {}, pointValue({10, 10}), sizeValue({100, 24}));
    s->create();
    HiliteSle(Value(std::static_pointer_cast<Object>(s)));
    EXPECT_EQ(s->colorBG(), 7);
    EXPECT_FALSE(vars::exists("oFocSle"));
    dlg->destroy();
}

}  // namespace
