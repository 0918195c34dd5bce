// The shortcut manager on a dialog: entries derived from the captions of the control tree,
// the close keys, and firing only on visible and enabled controls.
#include "editctl/scmanager.h"
#include "editctl_fixture.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbptabpage.h"

namespace zev::editctl::testing {
namespace {

// A dialog that takes the shortcut manager as its second superclass.
class ShortcutDialog : public XbpDialog, public SCManager {
public:
    static const ClassDesc& desc() {
        static const ClassDesc d("ShortcutDialog", {&XbpDialog::desc(), &SCManager::scManagerDesc()});
        return d;
    }
    const ClassDesc& classDesc() const override { return desc(); }
    // As the program's dialogs do: the list names the dialog itself and would keep it alive.
    void destroy() override {
        XbpDialog::destroy();
        ReleaseShortCuts();
    }
};

class Shortcuts : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        sdlg = XbpPart::make<ShortcutDialog>();
        sdlg->init(obj(AppDesktop()), {}, pointValue({100, 100}), sizeValue({500, 400}));
        sdlg->create();
        dlg = sdlg;
        SetAppWindow(sdlg);
    }

    template <class T>
    std::shared_ptr<T> add(const XbpPtr& parent, const std::string& caption, int y) {
        auto c = XbpPart::make<T>();
        c->init(obj(parent), {}, pointValue({10, y}), sizeValue({150, 24}));
        if constexpr (std::is_base_of_v<XbpButtonBase, T> || std::is_same_v<T, XbpStatic>) c->setCaption(Value(caption));
        else c->caption = Value(caption);
        c->create();
        return c;
    }
    std::shared_ptr<XbpPushButton> button(const std::string& caption, int y = 10) {
        auto b = add<XbpPushButton>(area(), caption, y);
        b->setSlot(Slot::Activate, makeBlock([this, b](Args&) {
            pressed.push_back(std::static_pointer_cast<XbpButtonBase>(b)->caption().str());
            return Value();
        }));
        return b;
    }
    // Offers the key to the manager and handles what it posted.
    bool press(int nKey) {
        const bool fired = sdlg->HandleShortcut(nKey);
        settle();
        return fired;
    }

    std::shared_ptr<ShortcutDialog> sdlg;
    std::vector<std::string> pressed;
};

TEST_F(Shortcuts, NoListWithoutInitShortCuts) {
    button("~OK");
    EXPECT_FALSE(press(xbeK_ESC));
    EXPECT_FALSE(press(altKey('O')));
    EXPECT_TRUE(sdlg->shortCuts().isNil());
}

TEST_F(Shortcuts, EscAndEnterCloseTheDialog) {
    int closes = 0;
    sdlg->setSlot(Slot::Close, makeBlock([&](Args&) {
        ++closes;
        return Value();
    }));
    sdlg->InitShortCuts(sdlg);
    EXPECT_TRUE(press(xbeK_ESC));
    EXPECT_TRUE(press(xbeK_ENTER));
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(press(altKey('Q')));
}

struct ButtonKeyCase {
    const char* caption;
    int key;
};
std::ostream& operator<<(std::ostream& os, const ButtonKeyCase& c) { return os << c.caption; }

class ButtonKeys : public Shortcuts, public ::testing::WithParamInterface<ButtonKeyCase> {};

TEST_P(ButtonKeys, PressTheButton) {
    auto b = button(GetParam().caption);
    sdlg->InitShortCuts(sdlg);
    EXPECT_TRUE(press(GetParam().key));
    EXPECT_EQ(pressed, std::vector<std::string>{GetParam().caption});
    EXPECT_TRUE(b->hasInputFocus());
}

INSTANTIATE_TEST_SUITE_P(Captions, ButtonKeys,
                         ::testing::Values(ButtonKeyCase{"~Druck 1Seite", altKey('D')},
                                           ButtonKeyCase{"Druck ~Alles", altKey('A')},
                                           ButtonKeyCase{"Ende+Druc~k", altKey('K')},
                                           ButtonKeyCase{"~<", xbeK_PGUP}, ButtonKeyCase{"~>", xbeK_PGDN},
                                           ButtonKeyCase{"~[", xbeK_SH_PGUP}, ButtonKeyCase{"~]", xbeK_SH_PGDN}));

TEST_F(Shortcuts, SameLetterPressesTheFirstVisibleEnabledButton) {
    auto first = button("~Speichern", 10);
    auto second = button("~Suchen", 40);
    sdlg->InitShortCuts(sdlg);
    EXPECT_EQ(sdlg->GetShortCut(altKey('S')).obj(), first);
    press(altKey('S'));
    first->disable();
    press(altKey('S'));
    first->enable();
    first->hide();
    press(altKey('S'));
    second->disable();
    EXPECT_FALSE(press(altKey('S')));
    EXPECT_EQ(pressed, (std::vector<std::string>{"~Speichern", "~Suchen", "~Suchen"}));
}

TEST_F(Shortcuts, TextLabelGivesTheFocusToTheFieldAfterIt) {
    add<XbpStatic>(area(), "~Auftrags-Nr.:", 200);
    auto field = addField(Value(padded("4711", 6)));
    auto group = XbpPart::make<XbpStatic>();
    group->type = XBPSTATIC_TYPE_GROUPBOX;
    group->init(obj(area()), {}, pointValue({200, 100}), sizeValue({250, 200}));
    group->setCaption(Value("~Gruppe"));
    group->create();
    auto inner = add<XbpPushButton>(group, "~Innen", 20);
    add<XbpStatic>(group, "~Letzter", 60);  // the last child of its list: no entry
    sdlg->InitShortCuts(sdlg);
    EXPECT_TRUE(sdlg->HandleShortcut(altKey('A')));
    EXPECT_EQ(focusPart(), field);
    EXPECT_FALSE(press(altKey('G')));
    EXPECT_FALSE(press(altKey('L')));
    EXPECT_TRUE(press(altKey('I')));
    EXPECT_EQ(focusPart(), inner);
    // The list: the two close entries, then depth first.
    const Value list = sdlg->shortCuts();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.at(3).at(1).n(), altKey('A'));
    EXPECT_EQ(list.at(4).at(1).n(), altKey('I'));
}

TEST_F(Shortcuts, CheckBoxThreeStateAndRadioButtonChangeTheirValues) {
    auto check = add<XbpCheckBox>(area(), "~Bezahlt", 10);
    auto tri = add<Xbp3State>(area(), "~Status", 40);
    auto r1 = add<XbpRadioButton>(area(), "~Eins", 70);
    auto r2 = add<XbpRadioButton>(area(), "~Zwei", 100);
    r1->setSelection(true);
    int activates = 0;
    for (XbpPtr p : std::vector<XbpPtr>{check, tri, r1, r2})
        p->setSlot(Slot::Activate, makeBlock([&](Args&) {
            ++activates;
            return Value();
        }));
    sdlg->InitShortCuts(sdlg);
    press(altKey('B'));
    EXPECT_TRUE(check->selection());
    press(altKey('B'));
    EXPECT_FALSE(check->selection());
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        press(altKey('S'));
        states.push_back(tri->state());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    press(altKey('Z'));
    EXPECT_TRUE(r2->selection());
    EXPECT_FALSE(r1->selection());
    EXPECT_EQ(activates, 7);
}

TEST_F(Shortcuts, TabPagesGetTheFocusAndATabActivate) {
    std::vector<std::string> activated;
    std::vector<std::shared_ptr<XbpTabPage>> pages;
    for (const char* c : {"~Parameter", "Da~ten-1", "Para~meter-2"}) {
        auto p = add<XbpTabPage>(area(), c, 10);
        p->setSlot(Slot::TabActivate, makeBlock([&activated, c](Args&) {
            activated.push_back(c);
            return Value();
        }));
        pages.push_back(p);
    }
    sdlg->InitShortCuts(sdlg);
    for (char letter : {'T', 'M', 'P'}) press(altKey(letter));
    EXPECT_EQ(activated, (std::vector<std::string>{"Da~ten-1", "Para~meter-2", "~Parameter"}));
    EXPECT_EQ(focusPart(), pages[0]);
}

// A shortcut added before the list was set up starts the list as InitShortCuts does: Esc and
// Enter still close the window, and a later InitShortCuts adds no second pair.
TEST_F(Shortcuts, AddingFirstStartsTheListWithEscAndEnter) {
    button("~OK");
    EXPECT_TRUE(sdlg->AddShortCut(Value(xbeK_F10), obj(sdlg), makeBlock([](Args&) { return Value(); })));
    EXPECT_EQ(sdlg->GetShortCut(xbeK_ESC).obj(), sdlg);
    EXPECT_EQ(sdlg->GetShortCut(xbeK_ENTER).obj(), sdlg);
    EXPECT_EQ(sdlg->shortCuts().size(), 3u);
    sdlg->InitShortCuts(sdlg);
    EXPECT_EQ(sdlg->shortCuts().size(), 4u);
}

TEST_F(Shortcuts, RepeatedInitAppendsBehindTheFirstEntries) {
    button("~OK");
    sdlg->InitShortCuts(sdlg);
    sdlg->InitShortCuts(sdlg);
    EXPECT_EQ(sdlg->shortCuts().size(), 4u);
    EXPECT_TRUE(sdlg->AddShortCut(Value(xbeK_F10), obj(sdlg), makeBlock([](Args&) { return Value(); })));
    EXPECT_EQ(sdlg->shortCuts().size(), 5u);
    EXPECT_TRUE(sdlg->GetShortCut(xbeK_F9).isNil());
}

// Expressions reach the manager through the dialog's class.
TEST_F(Shortcuts, MethodsAreReachableByName) {
    button("~OK");
    sdlg->send("InitShortCuts", {obj(sdlg)});
    EXPECT_TRUE(sdlg->send("HandleShortcut", {Value(altKey('O'))}).l());
    settle();
    EXPECT_EQ(pressed.size(), 1u);
}

}  // namespace
}  // namespace zev::editctl::testing
