// The event queue: keys through Qt, focus order, close without target, stale events,
// time limits, the scripted user, and when windows are painted while events wait.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/keyboard.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpsle.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace zev::literals;

class Events : public XbpTest {
protected:
    struct TwoFields {
        std::shared_ptr<XbpDialog> dialog;
        std::shared_ptr<XbpSLE> a, b;
    };
    // A dialog with two entry fields, a above b, the focus in a and nothing left in the queue.
    TwoFields twoFields() {
        auto d = makeDialog();
        auto a = makeChild<XbpSLE>(d->drawingArea(), {10, 50}, {200, 24});
        auto b = makeChild<XbpSLE>(d->drawingArea(), {10, 10}, {200, 24});
        SetAppFocus(a);
        drain();
        return {d, a, b};
    }
};

TEST_F(Events, TimeLimitEndsTheWaitWithNoEvent) {
    Value mp1 = Value(1), mp2 = Value(2);
    XbpPtr o = AppDesktop();
    EXPECT_EQ(AppEvent(mp1, mp2, o, 3), xbe_None);
    EXPECT_TRUE(mp1.isNil());
    EXPECT_EQ(o, nullptr);
}

TEST_F(Events, PostedEventsComeBackInOrderWithTheirTarget) {
    auto d = makeDialog();
    PostAppEvent(xbeP_User, Value(1), Value("a"), d);
    PostAppEvent(xbeP_User + 1, Value(2));
    auto seen = drain();
    ASSERT_GE(seen.size(), 2u);
    std::vector<SeenEvent> user;
    for (auto& e : seen)
        if (e.nEvent >= xbeP_User) user.push_back(e);
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].nEvent, xbeP_User);
    EXPECT_EQ(user[0].mp2.str(), "a");
    EXPECT_EQ(user[0].target, d);
    EXPECT_EQ(user[1].nEvent, xbeP_User + 1);
    EXPECT_EQ(LastAppEvent(), seen.back().nEvent);
}

TEST_F(Events, TypedKeysReachTheQueueBeforeTheControl) {
    auto d = makeDialog();
    auto sle = makeChild<XbpSLE>(d->drawingArea(), {10, 10}, {200, 24});
    SetAppFocus(sle);
    drain();
    ScriptedUser u;
    u.type("Müller"_cp).install();
    std::vector<int> keys;
    std::string textWhenRead;
    for (int i = 0; i < 6; ++i) {
        Value mp1, mp2;
        XbpPtr o;
        int n = AppEvent(mp1, mp2, o);
        ASSERT_EQ(n, xbeP_Keyboard);
        EXPECT_EQ(o, sle);
        keys.push_back(static_cast<int>(mp1.n()));
        textWhenRead = sle->editBuffer();  // the native key was swallowed: nothing typed yet
        EXPECT_EQ(textWhenRead.size(), static_cast<size_t>(i));
        o->handleEvent(n, mp1, mp2);
    }
    EXPECT_EQ(keys, (std::vector<int>{'M', 0x81, 'l', 'l', 'e', 'r'}));
    EXPECT_EQ(sle->editBuffer(), "Müller"_cp);
}

TEST_F(Events, FocusMovedDuringAKeyIsNotifiedAfterTheKey) {
    auto [d, a, b] = twoFields();
    std::vector<std::string> log;
    a->setSlot(Slot::Keyboard, makeBlock([&](Args& args) {
                   log.push_back("key start");
                   if (args[0].n() == 13) SetAppFocus(b);
                   log.push_back("key end");
                   return Value();
               }));
    a->setSlot(Slot::KillInputFocus, makeBlock([&](Args& args) {
                   log.push_back(args[2].obj() == a ? "kill a" : "kill ?");
                   return Value();
               }));
    b->setSlot(Slot::SetInputFocus, makeBlock([&](Args& args) {
                   log.push_back(args[2].obj() == b ? "set b" : "set ?");
                   return Value();
               }));
    ScriptedUser u;
    u.key(13).install();
    Value mp1, mp2;
    XbpPtr o;
    ASSERT_EQ(AppEvent(mp1, mp2, o), xbeP_Keyboard);
    o->handleEvent(xbeP_Keyboard, mp1, mp2);
    EXPECT_EQ(log, (std::vector<std::string>{"key start", "key end"}));
    ScriptedUser::uninstall();
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"key start", "key end", "kill a", "set b"}));
    EXPECT_TRUE(b->hasInputFocus());
    EXPECT_FALSE(a->hasInputFocus());
}

// The focus notes are read in the order the focus moved, whoever moved it, also while a key
// typed ahead waits: the window system gives the focus to a control on its own (a window
// active again after a pick list closed gives it to the control Qt remembers there) and the
// program moves it back before the notes are read. The last note read names the focus, as the
// controls that keep track of it rely on, and the key goes to the field it was typed into.
TEST_F(Events, FocusNotesAreReadInTheOrderTheFocusMoved) {
    auto [d, a, b] = twoFields();
    std::vector<std::string> log;
    for (const auto& [part, name] : {std::pair{a, "a"}, std::pair{b, "b"}}) {
        part->setSlot(Slot::SetInputFocus, makeBlock([&log, name](Args&) {
                          log.push_back(std::string("set ") + name);
                          return Value();
                      }));
        part->setSlot(Slot::KillInputFocus, makeBlock([&log, name](Args&) {
                          log.push_back(std::string("kill ") + name);
                          return Value();
                      }));
    }
    sendNativeKeyTo(a->widget(), 'x');
    QTimer::singleShot(0, qApp, [&] {
        b->widget()->setFocus(Qt::ActiveWindowFocusReason);  // the window system's own move
        SetAppFocus(a);                                      // the program's, before any note is read
    });
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"kill a", "set b", "kill b", "set a"}));
    EXPECT_EQ(focusPart(), a);
    EXPECT_EQ(a->editBuffer(), "x");
    EXPECT_EQ(b->editBuffer(), "");
}

TEST_F(Events, ReplayedKeyGoesToTheControlThatReceivedIt) {
    auto [d, a, b] = twoFields();
    // The key's handler moves the focus first; the native key still lands in a.
    a->setSlot(Slot::Keyboard, makeBlock([&](Args&) {
                   SetAppFocus(b);
                   return Value();
               }));
    ScriptedUser u;
    u.type("x").install();
    Value mp1, mp2;
    XbpPtr o;
    ASSERT_EQ(AppEvent(mp1, mp2, o), xbeP_Keyboard);
    o->handleEvent(xbeP_Keyboard, mp1, mp2);
    EXPECT_EQ(a->editBuffer(), "x");
    EXPECT_EQ(b->editBuffer(), "");
}

// Keys typed ahead (delivered by Qt before the program has read the keys before them) are
// read in their order, after what the program posted while it handled the keys before them,
// and each goes to the control the program has focused by then.
TEST_F(Events, KeysTypedAheadFollowWhatTheKeysBeforeThemDid) {
    auto [d, a, b] = twoFields();
    for (int k : {'x', 'y', 'z'}) sendNativeKeyTo(a->widget(), k);
    Value mp1, mp2;
    XbpPtr o;
    ASSERT_EQ(AppEvent(mp1, mp2, o), xbeP_Keyboard);
    EXPECT_EQ(o, a);
    o->handleEvent(xbeP_Keyboard, mp1, mp2);
    PostAppEvent(xbeP_User, {}, {}, d);  // the key's work: a program event and a focus move
    SetAppFocus(b);
    std::vector<int> order;
    for (const SeenEvent& e : drain())
        if (e.nEvent == xbeP_User || e.nEvent == xbeP_SetInputFocus || e.nEvent == xbeP_Keyboard) {
            order.push_back(e.nEvent);
            if (e.nEvent == xbeP_Keyboard) {
                EXPECT_EQ(e.target, b);
            }
        }
    EXPECT_EQ(order, (std::vector<int>{xbeP_User, xbeP_SetInputFocus, xbeP_Keyboard, xbeP_Keyboard}));
    EXPECT_EQ(a->editBuffer(), "x");
    EXPECT_EQ(b->editBuffer(), "yz");
}

// Keys typed into a window after the key that closes it are not lost with the window: they go
// to the field the program focuses next, in the window beneath, as if typed a moment later;
// whether the closed window was modal or not.
TEST_F(Events, KeysTypedAfterTheKeyThatClosesAWindowGoToTheFieldFocusedNext) {
    for (bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        auto [below, field, other] = twoFields();
        auto top = makeDialog({150, 150}, {300, 200});
        if (modal) top->setModalState(XBP_DISP_APPMODAL);
        auto entry = makeChild<XbpSLE>(top->drawingArea(), {10, 10}, {200, 24});
        SetAppFocus(entry);
        drain();
        for (int k : {'q', 'x', 'y'}) sendNativeKeyTo(entry->widget(), k);
        Value mp1, mp2;
        XbpPtr o;
        ASSERT_EQ(AppEvent(mp1, mp2, o), xbeP_Keyboard);
        ASSERT_EQ(mp1.n(), 'q');
        top->setModalState(XBP_DISP_MODELESS);
        top->destroy();
        SetAppFocus(other);
        drain();
        EXPECT_EQ(other->editBuffer(), "xy");
        EXPECT_EQ(field->editBuffer(), "");
        EXPECT_EQ(entry->editBuffer(), "");
        below->destroy();
        drain();
    }
}

// A click moves Qt's focus at once; a key typed before it still goes to the field it was
// typed into, the keys after it to the clicked field.
TEST_F(Events, AKeyTypedBeforeAClickStaysWithItsField) {
    auto [d, a, b] = twoFields();
    sendNativeKeyTo(a->widget(), 'x');
    sendNativeClick(b, {20, 12});
    ASSERT_EQ(QApplication::focusWidget(), b->widget());
    sendNativeKeyTo(b->widget(), 'y');
    drain();
    EXPECT_EQ(a->editBuffer(), "x");
    EXPECT_EQ(b->editBuffer(), "y");
}

// A key that opens a question and the answer typed right after it: whether the answer was
// typed before the question was up, or the window system still gives it to the window
// beneath (the window manager has not moved the focus yet), the question takes it.
TEST_F(Events, AQuestionTakesTheAnswerTypedAheadOfIt) {
    for (bool whileOpen : {false, true}) {
        SCOPED_TRACE(whileOpen ? "delivered to the window beneath while the question is open"
                               : "typed before the question opened");
        auto d = makeDialog();
        d->setModalState(XBP_DISP_APPMODAL);
        auto a = makeChild<XbpSLE>(d->drawingArea(), {10, 50}, {200, 24});
        SetAppFocus(a);
        drain();
        sendNativeKeyTo(a->widget(), 'q');
        // The script acts once the question waits; without an answer it ends the wait.
        ScriptedUser u;
        if (whileOpen) u.check([a] { sendNativeKeyTo(a->widget(), 'j'); });
        else sendNativeKeyTo(a->widget(), 'j');
        u.install();
        int answer = 0;
        a->setSlot(Slot::Keyboard, makeBlock([&](Args& args) {
                       if (args[0].n() == 'q') answer = ConfirmBox(d, "Löschen?"_cp, "", XBPMB_YESNO);
                       return Value();
                   }));
        Value mp1, mp2;
        XbpPtr o;
        ASSERT_EQ(AppEvent(mp1, mp2, o), xbeP_Keyboard);
        o->handleEvent(xbeP_Keyboard, mp1, mp2);
        EXPECT_EQ(answer, XBPMB_RET_YES);
        ScriptedUser::uninstall();
        drain();
        EXPECT_EQ(a->editBuffer(), "q") << "the answer reached the field beneath";
        d->destroy();
        drain();
    }
}

TEST_F(Events, TabNeverMovesTheNativeFocus) {
    auto [d, a, b] = twoFields();
    ScriptedUser u;
    u.key(xbeK_TAB).key(xbeK_SH_TAB).install();
    drain();
    ScriptedUser::uninstall();
    EXPECT_TRUE(a->hasInputFocus());
    EXPECT_EQ(a->editBuffer(), "");
}

TEST_F(Events, ClickOnAButtonActivatesItThroughTheQueue) {
    auto d = makeDialog();
    auto btn = makeChild<XbpPushButton>(d->drawingArea(), {10, 10}, {80, 24});
    btn->setCaption(Value("~OK"));
    int activated = 0;
    btn->setSlot(Slot::Activate, makeBlock([&](Args& a) {
                     ++activated;
                     EXPECT_EQ(a[2].obj(), btn);
                     return Value();
                 }));
    drain();
    ScriptedUser u;
    u.click(btn).install();
    std::vector<int> seen;
    for (auto& e : drain())
        if (e.target == btn) seen.push_back(e.nEvent);
    std::vector<int> expected{xbeM_LbDown, xbeM_LbUp, xbeP_Activate};
    std::vector<int> buttonEvents;
    for (int n : seen)
        if (n == xbeM_LbDown || n == xbeM_LbUp || n == xbeP_Activate) buttonEvents.push_back(n);
    EXPECT_EQ(buttonEvents, expected);
    EXPECT_EQ(activated, 1);
}

TEST_F(Events, UnhandledMouseEventDoesNotClickTheButton) {
    auto d = makeDialog();
    auto btn = makeChild<XbpPushButton>(d->drawingArea(), {10, 10}, {80, 24});
    drain();
    ScriptedUser u;
    u.click(btn).install();
    // A loop that reads the click but never passes it on: the native click is swallowed.
    for (int i = 0; i < 2; ++i) {
        Value mp1, mp2;
        XbpPtr o;
        int n = AppEvent(mp1, mp2, o);
        while (n != xbeM_LbDown && n != xbeM_LbUp) n = AppEvent(mp1, mp2, o);
    }
    ScriptedUser::uninstall();
    for (auto& e : drain()) EXPECT_NE(e.nEvent, xbeP_Activate);
}

TEST_F(Events, NativeCloseRequestBecomesACloseEventAndKeepsTheWindow) {
    auto d = makeDialog();
    drain();
    ScriptedUser u;
    u.closeWindow([d] { return d; }).install();
    bool closed = false;
    for (auto& e : drain())
        if (e.nEvent == xbeP_Close && e.target == d) closed = true;
    EXPECT_TRUE(closed);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isDestroyed());
}

TEST_F(Events, ScriptWithoutActionsFailsInsteadOfWaitingForever) {
    ScriptedUser u;
    u.install();
    Value mp1, mp2;
    XbpPtr o;
    EXPECT_THROW(AppEvent(mp1, mp2, o), ScriptExhausted);
}

TEST_F(Events, HandleEventOfTheNeutralEventDoesNothing) {
    auto d = makeDialog();
    int calls = 0;
    d->setSlot(Slot::Close, makeBlock([&](Args&) {
                   ++calls;
                   return Value();
               }));
    d->handleEvent(xbeP_None, Value(), Value());
    d->handleEvent(424242, Value(), Value());
    EXPECT_EQ(calls, 0);
    d->handleEvent(xbeP_Close, Value(), Value());
    EXPECT_EQ(calls, 1);
}

TEST_F(Events, KeyBlockRegistry) {
    EXPECT_TRUE(keyBlock(xbeK_F9).isNil());
    Value b = makeBlock([](Args&) { return Value(); });
    setKeyBlock(xbeK_F9, b);
    EXPECT_TRUE(keyBlock(xbeK_F9).exactEquals(b));
    setKeyBlock(xbeK_F9, Value());
    EXPECT_TRUE(keyBlock(xbeK_F9).isNil());
}

// An entry field whose paints are recorded with the text each one showed.
class HeldPaints : public XbpTest, public QObject {
protected:
    void SetUp() override {
        XbpTest::SetUp();
        dlg = makeDialog({50, 50}, {400, 200});
        sle = makeChild<XbpSLE>(dlg->drawingArea(), {10, 10}, {200, 24});
        drain();
        sle->widget()->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted.push_back(qobject_cast<QLineEdit*>(o)->text().toStdString());
        return false;
    }
    // Reads the next event (waiting at most `hundredths`) and gives the field `text`.
    int readAndShow(const std::string& text, int hundredths = 5) {
        Value mp1, mp2;
        XbpPtr o;
        const int n = AppEvent(mp1, mp2, o, hundredths);
        if (n != xbe_None) sle->setData(Value(text));
        return n;
    }
    std::shared_ptr<XbpDialog> dlg;
    std::shared_ptr<XbpSLE> sle;
    std::vector<std::string> painted;
};

// Events read one after another (a key, the focus notes it caused, the action it started)
// change the field three times; the screen is painted once, with the last text, when the
// queue is read empty and before the program waits.
TEST_F(HeldPaints, EventsReadBackToBackArePaintedOnceWhenTheQueueIsEmpty) {
    for (int i = 0; i < 3; ++i) PostAppEvent(xbeP_User, Value(i), {}, sle);
    EXPECT_EQ(readAndShow("Hinrichs"), xbeP_User);
    EXPECT_EQ(readAndShow("Brackwelde"), xbeP_User);
    EXPECT_EQ(readAndShow("Ohlendorf"), xbeP_User);
    EXPECT_TRUE(painted.empty());
    EXPECT_EQ(readAndShow("-"), xbe_None);
    EXPECT_EQ(painted, std::vector<std::string>{"Ohlendorf"});
}

// A program that only looks ahead for a key during long work still has its window painted.
TEST_F(HeldPaints, LookingAheadForAKeyPaintsWhatTheEventsChanged) {
    PostAppEvent(xbeP_User, {}, {}, sle);
    PostAppEvent(xbeP_User, {}, {}, sle);
    readAndShow("Hinrichs");
    readAndShow("Brackwelde");
    EXPECT_EQ(NextKey(), 0);
    EXPECT_EQ(painted, std::vector<std::string>{"Brackwelde"});
}

// Events that keep coming (each posting the next) delay a paint only for a moment: once a
// change has been held longer than that, the next reads paint the window with what it then
// shows, though the queue is never read empty. Each round waits longer than a paint may be
// held, so the outcome does not depend on how fast the machine is.
TEST_F(HeldPaints, AnEndlessRunOfEventsStillPaintsTheWindowOnceAMomentHasPassed) {
    PostAppEvent(xbeP_User, {}, {}, sle);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(readAndShow("Satz " + std::to_string(i)), xbeP_User);
        PostAppEvent(xbeP_User, {}, {}, sle);
        QThread::msleep(60);
    }
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), "Satz 1");  // "Satz 0", held past the moment, asked the paint
    clearEvents();
}

// A handler that Qt runs while the program reads its queue may read events itself (a nested
// loop): it paints what it changed, and its time limit ends it.
TEST_F(HeldPaints, ANestedReadFromAQtHandlerPaintsAndEnds) {
    int nested = -1;
    QTimer::singleShot(0, [&] {
        sle->setData(Value("Innen"));
        Value mp1, mp2;
        XbpPtr o;
        nested = AppEvent(mp1, mp2, o, 5);
    });
    EXPECT_EQ(readAndShow("-", 30), xbe_None);
    EXPECT_EQ(nested, xbe_None);
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), "Innen");
}

}  // namespace
}  // namespace zev::xbp::testing
