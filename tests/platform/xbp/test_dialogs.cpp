// Standard dialogs answered by the scripted user, also from inside a screen's own loop.
#include <QStyleOptionButton>
#include <QFontMetrics>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace zev::literals;

class Dialogs : public XbpTest {
protected:
    int confirm(int buttons, int style) {
        return ConfirmBox(nullptr, "Weitermachen?", "Datensatz ist schon gesperrt", buttons, style);
    }
};

struct ConfirmCase {
    const char* what;
    int buttons, style;
    std::vector<int> keys;  // typed by the user (answers given as keys)
    int expected;
};

TEST_F(Dialogs, ConfirmBoxAnswersByKeys) {
    const ConfirmCase cases[] = {
        {"Enter on the first button", XBPMB_YESNO, XBPMB_QUESTION, {xbeK_ENTER}, XBPMB_RET_YES},
        {"second button default", XBPMB_YESNO, XBPMB_WARNING + XBPMB_DEFBUTTON2, {xbeK_ENTER}, XBPMB_RET_NO},
        {"three buttons, second default", XBPMB_YESNOCANCEL, XBPMB_WARNING + XBPMB_DEFBUTTON2, {xbeK_ENTER}, XBPMB_RET_NO},
        {"Right moves to No", XBPMB_YESNO, XBPMB_QUESTION, {xbeK_RIGHT, xbeK_ENTER}, XBPMB_RET_NO},
        {"Tab twice to Cancel", XBPMB_YESNOCANCEL, XBPMB_QUESTION, {xbeK_TAB, xbeK_TAB, xbeK_ENTER}, XBPMB_RET_CANCEL},
        {"Esc on Yes/No", XBPMB_YESNO, XBPMB_QUESTION, {xbeK_ESC}, XBPMB_RET_CANCEL},
        {"Esc on Yes/No/Cancel", XBPMB_YESNOCANCEL, XBPMB_QUESTION, {xbeK_ESC}, XBPMB_RET_CANCEL},
        {"letter of No", XBPMB_YESNO, XBPMB_QUESTION, {'n'}, XBPMB_RET_NO},
        {"letter of Yes", XBPMB_YESNOCANCEL, XBPMB_QUESTION, {'J'}, XBPMB_RET_YES},
        {"Space on the focused button", XBPMB_YESNO, XBPMB_QUESTION, {xbeK_SPACE}, XBPMB_RET_YES},
        {"Tab then Space on Cancel", XBPMB_RETRYCANCEL, XBPMB_QUESTION, {xbeK_TAB, xbeK_SPACE}, XBPMB_RET_CANCEL},
    };
    for (const auto& c : cases) {
        ScriptedUser u;
        for (int k : c.keys) u.key(k);
        u.install();
        EXPECT_EQ(confirm(c.buttons, c.style), c.expected) << c.what;
        EXPECT_TRUE(u.done()) << c.what;
        ScriptedUser::uninstall();
    }
}

// A box is at least as wide as its title and its longest line, and its content keeps the
// room it was laid out for inside the frame.
TEST_F(Dialogs, BoxIsAsWideAsItsTitleAndItsLines) {
    const std::string title = "Gesamt-Auftrag 104711 mit allen Rechnungen und Versicherungen löschen?"_cp;
    const std::string line = "Datensatz 4711 ist z.Zt. gesperrt! Bitte später noch einmal versuchen."_cp;
    for (const auto& [t, text] : {std::pair{title, std::string("Sicher?")}, std::pair{std::string("Frage"), line}}) {
        int contentWidth = 0, titleSpace = 0, textSpace = 0;
        ScriptedUser u;
        u.check([&, t = t, text = text] {
             auto box = std::dynamic_pointer_cast<XbpDialog>(modalTop());
             ASSERT_TRUE(box);
             contentWidth = box->drawingArea()->currentSize().w;
             QFont bold = box->widget()->font();
             bold.setBold(true);
             titleSpace = QFontMetrics(bold).horizontalAdvance(QString::fromStdU16String(toUtf16(t)));
             textSpace = QFontMetrics(box->widget()->font()).horizontalAdvance(QString::fromStdU16String(toUtf16(text)));
         }).key(xbeK_ESC);
        u.install();
        ConfirmBox(nullptr, text, t, XBPMB_YESNO, XBPMB_QUESTION);
        ScriptedUser::uninstall();
        EXPECT_GE(contentWidth, titleSpace + 60) << t;
        EXPECT_GE(contentWidth, textSpace) << text;
    }
}

// A box with a line longer than the screen is wide (a failed save's reason) stays wholly on
// the screen: the line is broken at blanks, no word lost.
TEST_F(Dialogs, ABoxWithALongLineStaysOnTheScreen) {
    setDesktopSize({1024, 768});
    std::string line = "Die Speicherung \"Rechnung zu Auftrag 1041\" konnte nicht ausgeführt werden:"_cp;
    for (int i = 0; i < 12; ++i) line += " Schreibfehler in auftr.dbf (Eingabe-/Ausgabefehler)";
    for (const std::string& text : {line, line + "-und-ein-Wort-das-nicht-endet-" + std::string(200, 'x')}) {
        QRect placed;
        std::string shown;
        ScriptedUser u;
        u.check([&] {
             auto box = std::dynamic_pointer_cast<XbpDialog>(modalTop());
             ASSERT_TRUE(box);
             placed = box->widget()->frameGeometry();
             for (const auto& c : box->drawingArea()->childList())
                 if (auto st = std::dynamic_pointer_cast<XbpStatic>(c); st && st->caption().isChar())
                     shown += st->caption().str();
         }).key(xbeK_ESC);
        u.install();
        ConfirmBox(nullptr, text, "Speichern fehlgeschlagen", XBPMB_OK, XBPMB_WARNING);
        ScriptedUser::uninstall();
        EXPECT_GE(placed.left(), 0) << placed.left();
        EXPECT_LE(placed.right(), 1023) << placed.right();
        auto letters = [](std::string t) {
            std::erase(t, ' ');
            return t;
        };
        EXPECT_NE(letters(shown).find(letters(text)), std::string::npos) << shown;
    }
}

// The focused button of a box shows its focus mark: the box's window shows focus marks as
// after a key, which the style needs to draw the mark.
TEST_F(Dialogs, TheFocusedButtonOfABoxIsMarked) {
    bool marked = false;
    ScriptedUser u;
    u.check([&] {
         XbpPtr f = focusPart();
         ASSERT_TRUE(std::dynamic_pointer_cast<XbpPushButton>(f));
         QStyleOptionButton opt;
         opt.initFrom(f->widget());
         marked = f->widget()->window()->testAttribute(Qt::WA_KeyboardFocusChange) &&
                  (!f->widget()->hasFocus() || (opt.state & QStyle::State_KeyboardFocusChange));
     }).key(xbeK_ESC);
    u.install();
    confirm(XBPMB_YESNO, XBPMB_QUESTION);
    ScriptedUser::uninstall();
    EXPECT_TRUE(marked);
}

TEST_F(Dialogs, ConfirmBoxAnswersByClicksAndClose) {
    for (int answer : {XBPMB_RET_YES, XBPMB_RET_NO, XBPMB_RET_CANCEL}) {
        ScriptedUser u;
        u.answer(answer).install();
        EXPECT_EQ(confirm(XBPMB_YESNOCANCEL, XBPMB_QUESTION), answer);
    }
    ScriptedUser u;
    u.closeWindow([] { return appWindow(); }).install();
    EXPECT_EQ(confirm(XBPMB_YESNO, XBPMB_QUESTION), XBPMB_RET_CANCEL);
    EXPECT_EQ(modalTop(), nullptr);
    EXPECT_TRUE(AppDesktop()->childList().empty());
}

TEST_F(Dialogs, BoxGivesTheFocusBackAndTheOwnerItsInput) {
    auto d = makeDialog();
    d->setModalState(2);
    auto sle = makeChild<XbpSLE>(d->drawingArea(), {10, 10}, {100, 24});
    SetAppFocus(sle);
    drain();
    ScriptedUser u;
    u.check([&] { EXPECT_FALSE(d->widget()->isEnabled()); }).answer(XBPMB_RET_YES).install();
    EXPECT_EQ(ConfirmBox(d, "Sicher?", "Frage", XBPMB_YESNO, XBPMB_QUESTION), XBPMB_RET_YES);
    EXPECT_EQ(focusPart(), sle);
    EXPECT_TRUE(d->widget()->isEnabled());
    EXPECT_EQ(appWindow(), d);
}

TEST_F(Dialogs, NestedLoopInsideAScreensButton) {
    // A screen's loop: its button asks a question in its activate slot, then closes.
    auto screen = makeDialog();
    screen->setModalState(2);
    auto btn = makeChild<XbpPushButton>(screen->drawingArea(), {10, 10}, {80, 24});
    int answer = 0;
    btn->setSlot(Slot::Activate, makeBlock([&](Args&) {
                     answer = ConfirmBox(screen, "Speichern?", "Frage", XBPMB_YESNOCANCEL, XBPMB_QUESTION);
                     PostAppEvent(xbeP_Close);
                     return Value();
                 }));
    ScriptedUser u;
    u.click(btn).answer(XBPMB_RET_NO).install();
    for (;;) {
        Value mp1, mp2;
        XbpPtr o;
        int n = AppEvent(mp1, mp2, o);
        if (o) o->handleEvent(n, mp1, mp2);
        if (n == xbeP_Close) {
            EXPECT_EQ(o, screen);
            break;
        }
    }
    EXPECT_EQ(answer, XBPMB_RET_NO);
    EXPECT_TRUE(u.done());
}

// A notice the program shows on its own while it waits acts only on the keys typed while it is
// shown. The keys typed before it came up (a letter, the marked letter of its button, Esc) are
// not swallowed and give nothing up: they reach the field they were typed for once the notice
// is gone, in their order. The marked letter typed while it is shown gives the wait up.
TEST_F(Dialogs, AWaitNoticeActsOnlyOnTheKeysTypedWhileItIsShown) {
    auto d = makeDialog();
    d->setModalState(XBP_DISP_APPMODAL);
    auto sle = makeChild<XbpSLE>(d->drawingArea(), {10, 10}, {200, 24});
    std::vector<int> reached;
    sle->setSlot(Slot::Keyboard, makeBlock([&](Args& a) {
                     reached.push_back(static_cast<int>(a[0].n()));
                     return Value();
                 }));
    SetAppFocus(sle);
    drain();
    for (int k : std::vector<int>{'x', 'a', xbeK_ESC}) sendNativeKeyTo(sle->widget(), k);
    {
        WaitNotice notice("Die Speicherung wartet auf einen Satz.", "Bitte warten", "~Abbrechen");
        EXPECT_TRUE(notice.poll()) << "a key typed before the notice gave the wait up";
        EXPECT_TRUE(notice.poll());
        ScriptedUser u;
        u.pauseKey('a').install();
        EXPECT_FALSE(notice.poll()) << "the marked letter typed while the notice is shown";
        ScriptedUser::uninstall();
    }
    {
        WaitNotice notice("Die Speicherung wartet auf einen Satz.", "Bitte warten", "~Abbrechen");
        ScriptedUser u;
        u.pauseKey(xbeK_TAB).pauseKey(xbeK_SPACE).install();
        bool waiting = true;
        for (int i = 0; i < 5 && waiting; ++i) waiting = notice.poll();
        EXPECT_FALSE(waiting) << "Space on the focused button gives the wait up";
        EXPECT_TRUE(u.done());
        ScriptedUser::uninstall();
    }
    drain();
    EXPECT_EQ(reached, (std::vector<int>{'x', 'a', xbeK_ESC}));
    EXPECT_EQ(focusPart(), sle);
}

TEST_F(Dialogs, AlertAnswersTheButtonNumber) {
    ScriptedUser u;
    u.answer(2).install();
    EXPECT_EQ(Alert("Drucker ist nicht bereit", {"Wiederholen", "Abbrechen"}, "W+/R,BG+/N,,,W/R"), 2);
    u.key(xbeK_ESC);
    EXPECT_EQ(Alert("Drucker ist nicht bereit", {"Wiederholen", "Abbrechen"}), 0);
    u.key(xbeK_ENTER);
    EXPECT_EQ(Alert("Nur Text"), 1);
}

TEST_F(Dialogs, ConsoleColourTextsMapToThePalette) {
    EXPECT_EQ(consoleColors("W+/R,BG+/N,,,W/R"), (std::pair<int, int>{-2, 10}));
    EXPECT_EQ(consoleColors("GR+/B"), (std::pair<int, int>{6, 9}));
    EXPECT_EQ(consoleColors("N/W"), (std::pair<int, int>{-1, 15}));
}

TEST_F(Dialogs, MessageBoxEndsWithEnterAndTakesSemicolonLines) {
    ScriptedUser u;
    u.check([] {
         XbpPtr box = appWindow();
         ASSERT_TRUE(box);
         EXPECT_EQ(box->get("title").str(), "Preview Beispiel");
         // Two text lines and the OK button.
         EXPECT_EQ(std::static_pointer_cast<XbpDialog>(box)->drawingArea()->childList().size(), 3u);
     })
        .key(xbeK_ENTER)
        .install();
    MsgBox("Fehler - Es sind keine;Drucker installiert!", "Preview Beispiel");
    EXPECT_TRUE(u.done());
}

TEST_F(Dialogs, ExpressionsReachTheBoxes) {
    ScriptedUser u;
    u.answer(XBPMB_RET_YES).install();
    Value r = Functions::call("ConfirmBox", {Value(), Value("Ende?"), Value("Frage"), Value(4), Value(32)});
    EXPECT_EQ(r.n(), 6);
}

class FileDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        ASSERT_TRUE(dir_.isValid());
        old_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        for (const char* f : {"brief.txt", "Anlage.TXT", "S_best.dbf", "s_vers.DBF"}) std::ofstream(f) << "x";
    }
    void TearDown() override {
        QDir::setCurrent(old_);
        Dialogs::TearDown();
    }
    QTemporaryDir dir_;
    QString old_;
};

TEST_F(FileDialog, PatternListsMatchingFilesWithoutRegardToCase) {
    ScriptedUser u;
    u.answer(XBPMB_RET_OK).install();
    auto r = fileDialog(nullptr, "Wählen Sie eine Datei"_cp, "S_*.dbf");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "S_best.dbf");  // first of the two, sorted without regard to case
    u.key(xbeK_DOWN).key(xbeK_ENTER);
    r = fileDialog(nullptr, "Datei", "*.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "brief.txt");
}

// The title of the letter's text-block choice stands whole in the title bar, and the name
// field stays clear of a window manager's title bar (about 25 pixels, taken out of the
// window's size).
TEST_F(FileDialog, IsAsWideAsItsTitleAndItsFieldsClearTheTitleBar) {
    const std::string title = "Wählen Sie einen Textblock (oder ESC für keinen)"_cp;
    int contentWidth = 0, titleSpace = 0, roomAbove = 0;
    ScriptedUser u;
    u.check([&] {
         auto box = std::dynamic_pointer_cast<XbpDialog>(modalTop());
         ASSERT_TRUE(box);
         contentWidth = box->drawingArea()->currentSize().w;
         for (const XbpPtr& c : box->drawingArea()->childList())
             if (c->isDerivedFrom("XbpSLE"))
                 roomAbove = box->currentSize().h - (c->currentPos().y + c->currentSize().h);
         QFont bold = box->widget()->font();
         bold.setBold(true);
         titleSpace = QFontMetrics(bold).horizontalAdvance(QString::fromStdU16String(toUtf16(title)));
     }).key(xbeK_ESC);
    u.install();
    EXPECT_FALSE(fileDialog(nullptr, title, "*.txt"));
    // Title bars draw in a face about a fifth larger than the dialog's text, beside the
    // window buttons.
    EXPECT_GE(contentWidth, titleSpace * 6 / 5 + 60);
    EXPECT_GE(roomAbove, 25 + 10);
}

TEST_F(FileDialog, EscOrCancelGivesNoName) {
    ScriptedUser u;
    u.key(xbeK_ESC).install();
    EXPECT_FALSE(fileDialog(nullptr, "Datei", "*.txt"));
    u.answer(XBPMB_RET_CANCEL);
    EXPECT_FALSE(fileDialog(nullptr, "Datei", "*.txt"));
}

TEST_F(FileDialog, TypedNameIsTheAnswer) {
    ScriptedUser u;
    u.type("neu.txt").key(xbeK_ENTER).install();
    auto r = fileDialog(nullptr, "Datei", "*.xyz");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "neu.txt");
}

// Expressions call both dialogs by name; a cancelled dialog answers NIL.
TEST_F(FileDialog, ExpressionsReachTheFileAndFontDialogs) {
    ScriptedUser u;
    u.answer(XBPMB_RET_OK).install();
    EXPECT_EQ(Functions::call("FileDialog", {Value(), Value("Datei"), Value("s_*.DBF")}).str(), "S_best.dbf");
    u.key(xbeK_ESC);
    EXPECT_TRUE(Functions::call("FileDialog", {Value(), Value("Datei"), Value("*.txt")}).isNil());
    u.answer(XBPMB_RET_OK);
    const Value f = Functions::call("FontDialog", {Value(), Value("Schrift"), Value("TIMES NEW ROMAN"), Value(14)});
    ASSERT_TRUE(f.isArray());
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f.at(1).str(), "14.TIMES NEW ROMAN");  // the preset family, as written
    EXPECT_EQ(f.at(2).n(), 14);
    EXPECT_EQ(f.at(3).str(), "TIMES NEW ROMAN");
    EXPECT_FALSE(f.at(4).l());
    EXPECT_FALSE(f.at(5).l());
    u.key(xbeK_ESC);
    EXPECT_TRUE(Functions::call("FontDialog", {Value(), Value("Schrift")}).isNil());
    EXPECT_TRUE(u.done());
}

TEST_F(Dialogs, FontDialogAnswersACompoundName) {
    ScriptedUser u;
    u.answer(XBPMB_RET_OK).install();
    auto f = fontDialog(nullptr, "Schrift", "COURIER NEW", 12);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->compoundName, "12.COURIER NEW");
    EXPECT_EQ(f->points, 12);
    u.key(xbeK_ESC);
    EXPECT_FALSE(fontDialog(nullptr, "Schrift"));
}

}  // namespace
}  // namespace zev::xbp::testing
