// Cut, copy, paste and delete of the marked text, and the shared context menu: its captions,
// its enabled states and its items.
#include <QAction>
#include <QMenu>

#include "editctl_fixture.h"
#include "platform/xbp/xbpmenu.h"

namespace zev::editctl::testing {
namespace {

class Clipboard : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeWindow();
        addField(Value(padded("Meier", 10)));
        addField(Value(padded("Huber", 10)));
        startController(1);
        settle();
    }
    XbpGetPtr f() { return fields[0]; }
    void mark(int from, int to) { f()->setMarked(from, to); }
};

TEST_F(Clipboard, CtrlInsCopiesAndShiftDelCutsTheMarkedText) {
    mark(2, 4);
    keys({xbeK_CTRL_INS});
    EXPECT_EQ(XbpClipboard::text(), "ei");
    EXPECT_EQ(f()->editBuffer(), padded("Meier", 10));
    mark(2, 4);
    XbpClipboard::setText("");
    keys({xbeK_SH_DEL});
    EXPECT_EQ(XbpClipboard::text(), "ei");
    EXPECT_EQ(f()->editBuffer(), padded("Mer", 10));
    EXPECT_EQ(bound[0]->value.str(), padded("Meier", 10)) << "nothing is written before the field is left";
    EXPECT_EQ(f()->value.str(), padded("Mer", 10));
    EXPECT_TRUE(f()->changed);
}

struct PasteCase {
    const char* name;
    bool insert;
    std::vector<int> moves;  // keys that place the caret or mark the range
    std::pair<int, int> marked;
    std::string clip;
    std::string shown;
    int pos;  // edit position afterwards
};
std::ostream& operator<<(std::ostream& os, const PasteCase& c) { return os << c.name; }

class Paste : public Clipboard, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Paste, ReplacesTheMarkedRange) {
    const PasteCase& c = GetParam();
    XbpGet::setInsertMode(c.insert);
    XbpClipboard::setText(c.clip);
    keys(c.moves);
    ASSERT_EQ(f()->queryMarked(), c.marked);
    keys({xbeK_SH_INS});
    EXPECT_EQ(f()->editBuffer(), c.shown);
    EXPECT_EQ(f()->engine()->pos(), c.pos);
    EXPECT_TRUE(toneLog().empty());
}

constexpr int R = xbeK_RIGHT;

INSTANTIATE_TEST_SUITE_P(
    Cases, Paste,
    ::testing::Values(
        // Over a marked range only as many characters as were marked are taken.
        PasteCase{"OverAMarkedRange", false, {R, xbeK_SH_RIGHT, xbeK_SH_RIGHT}, {2, 5}, "ABCDEF", padded("MABCr", 10), 5},
        PasteCase{"OverABackwardMarkedRange", true, {R, R, R, R, xbeK_SH_LEFT, xbeK_SH_LEFT, xbeK_SH_LEFT}, {5, 2},
                  "ABCDEF", padded("MABCr", 10), 5},
        // At the block caret the character under it is replaced and the whole text inserted.
        PasteCase{"AtTheBlockCaret", false, {R}, {2, 3}, "XY", padded("MXYier", 10), 4},
        PasteCase{"AtTheCaretInInsert", true, {R}, {2, 2}, "XY", padded("MXYeier", 10), 4},
        // Near the end in insert mode the engine takes what fits; the position stands after
        // the buffer.
        PasteCase{"PastTheEndInInsert", true, {R, R, R, R, R, R, R, R}, {9, 9}, "ABCD", "Meier   AD", 11}));

TEST_F(Clipboard, PasteOfAnEmptyClipboardSoundsAndChangesNothing) {
    mark(2, 4);
    keys({xbeK_SH_INS});
    EXPECT_EQ(f()->editBuffer(), padded("Meier", 10));
    EXPECT_EQ(toneFrequencies(), std::vector<double>{1000});
}

// ---- the context menu ---------------------------------------------------------------------------

std::shared_ptr<XbpMenu> menu() { return std::dynamic_pointer_cast<XbpMenu>(partOf(XbpGet::contextMenu())); }

std::vector<std::string> menuCaptions() {
    std::vector<std::string> out;
    auto* m = qobject_cast<QMenu*>(menu()->widget());
    for (QAction* a : m->actions()) {
        QString t = a->isSeparator() ? QString("-") : a->text();
        t.replace("&&", "\x01").replace('&', '~').replace("\x01", "&");
        out.push_back(fromUtf16(t.toStdU16String()));
    }
    return out;
}

// Numbers of the enabled caption items.
std::vector<int> enabledItems() {
    std::vector<int> out;
    for (int n : {MENU_CHECK, MENU_UNDO, MENU_CUT, MENU_COPY, MENU_PASTE, MENU_DELETE, MENU_MARKALL})
        if (menu()->isItemEnabled(n)) out.push_back(n);
    return out;
}

TEST_F(Clipboard, MenuHasTheCaptionsOfTheItems) {
    ScriptedUser u;
    u.click(partFn(f()), true).check([] { EXPECT_TRUE(menu()->isOpen()); });
    run(u);
    EXPECT_EQ(menu()->title.str(), "XbpGet Popup");
    EXPECT_EQ(menuCaptions(), (std::vector<std::string>{"~Prüfen"_cp, "~Rückgängig"_cp, "-", "~Ausschneiden",
                                                        "~Kopieren", "~Einfügen"_cp, "~Löschen"_cp, "-",
                                                        "Alles ~markieren"}));
}

struct MenuStateCase {
    const char* name;
    int field;                // 0 text, 1 empty text, 2 date
    std::vector<int> typed;   // keys typed into the field first
    std::function<void(XbpGet&)> prepare;
    std::vector<int> enabled;
};
std::ostream& operator<<(std::ostream& os, const MenuStateCase& c) { return os << c.name; }

class MenuStates : public EditTest, public ::testing::WithParamInterface<MenuStateCase> {};

TEST_P(MenuStates, EnableTheItemsThatCanAct) {
    const MenuStateCase& c = GetParam();
    makeWindow();
    addField(Value(padded("Meier", 10)));
    addField(Value(""));
    addField(dateOf(2024, 3, 15));
    startController(c.field + 1);
    settle();
    XbpGetPtr target = fields[c.field];
    keys(c.typed);
    if (c.prepare) c.prepare(*target);
    run(ScriptedUser().click(partFn(target), true));
    EXPECT_TRUE(menu()->isOpen());
    EXPECT_EQ(enabledItems(), c.enabled);
}

void noop(XbpGet&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuStates,
    ::testing::Values(
        MenuStateCase{"PlainTextFieldOnlyMarksAll", 0, {}, noop, {MENU_MARKALL}},
        MenuStateCase{"EmptyFieldOffersNothing", 1, {}, noop, {}},
        MenuStateCase{"DateFieldOffersTheCheck", 2, {}, noop, {MENU_CHECK, MENU_MARKALL}},
        MenuStateCase{"ValidationBlockOffersTheCheck", 0, {},
                      [](XbpGet& g) { g.postBlock = makeBlock([](Args&) { return Value(true); }); },
                      {MENU_CHECK, MENU_MARKALL}},
        // In overwrite mode the block caret marks one character.
        MenuStateCase{"ChangedFieldOffersUndo", 0, {'X'}, noop,
                      {MENU_UNDO, MENU_CUT, MENU_COPY, MENU_DELETE, MENU_MARKALL}},
        MenuStateCase{"ClipboardTextOffersPaste", 0, {}, [](XbpGet&) { XbpClipboard::setText("x"); },
                      {MENU_PASTE, MENU_MARKALL}},
        MenuStateCase{"MarkedTextOffersCutCopyDelete", 0, {}, [](XbpGet& g) { g.setMarked(2, 4); },
                      {MENU_CUT, MENU_COPY, MENU_DELETE, MENU_MARKALL}},
        MenuStateCase{"AllMarkedDoesNotOfferMarkAll", 0, {}, [](XbpGet& g) { g.setMarked(1, 11); },
                      {MENU_CUT, MENU_COPY, MENU_DELETE}}));

// ---- the items -------------------------------------------------------------------------------

struct ItemCase {
    const char* name;
    std::vector<int> typed;
    std::string clip;
    int item;
    std::string shown;
    std::pair<int, int> marked;
    std::string clipAfter;
};
std::ostream& operator<<(std::ostream& os, const ItemCase& c) { return os << c.name; }

class MenuItems : public Clipboard, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(MenuItems, ActOnTheFieldThatOpenedTheMenu) {
    const ItemCase& c = GetParam();
    XbpClipboard::setText(c.clip);
    keys(c.typed);
    run(ScriptedUser().click(partFn(f()), true).check([&] { menu()->choose(c.item); }));
    EXPECT_EQ(f()->editBuffer(), c.shown);
    EXPECT_EQ(f()->queryMarked(), c.marked);
    EXPECT_EQ(XbpClipboard::text(), c.clipAfter);
    EXPECT_TRUE(f()->value.exactEquals(Value(c.shown)));
    EXPECT_EQ(f()->changed, c.shown != padded("Meier", 10));
    EXPECT_TRUE(fields[1]->editBuffer() == padded("Huber", 10)) << "the other field is untouched";
}

constexpr int SR = xbeK_SH_RIGHT;

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuItems,
    ::testing::Values(
        ItemCase{"MarkAll", {}, "", MENU_MARKALL, padded("Meier", 10), {1, 11}, ""},
        ItemCase{"Undo", {'X', 'Y'}, "", MENU_UNDO, padded("Meier", 10), {1, 1}, ""},
        ItemCase{"Copy", {xbeK_HOME, SR}, "", MENU_COPY, padded("Meier", 10), {1, 3}, "Me"},
        ItemCase{"Cut", {xbeK_HOME, SR}, "", MENU_CUT, padded("ier", 10), {1, 1}, "Me"},
        ItemCase{"Delete", {xbeK_HOME, SR}, "q", MENU_DELETE, padded("ier", 10), {1, 1}, "q"},
        // Over two marked characters only two characters of the clipboard are taken.
        ItemCase{"Paste", {xbeK_HOME, SR}, "Sch", MENU_PASTE, padded("Scier", 10), {1, 1}, "Sch"}));

// The check item validates the field; a refusal shows the message and keeps the focus.
TEST_F(Clipboard, CheckItemShowsThatTheDataAreInvalid) {
    f()->postBlock = makeBlock([](Args&) { return Value(false); });
    std::string message;
    ScriptedUser u;
    u.type("Sch").click(partFn(f()), true).check([] { menu()->choose(MENU_CHECK); });
    u.check([&] { message = openMessageText(); }).answer(XBPMB_RET_OK);
    run(u);
    EXPECT_EQ(message, "Daten sind ungültig"_cp);
    EXPECT_TRUE(f()->hasInputFocus());
    // A refused value is not written.
    EXPECT_EQ(bound[0]->value.str(), padded("Meier", 10));
    EXPECT_TRUE(f()->changed);
}

}  // namespace
}  // namespace zev::editctl::testing
