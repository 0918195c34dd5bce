// The text-mode keyboard: the buffer before the queue, key translation, key actions inside
// MENU TO, Inkey's pause that a key ends, and the functions as run-time expressions call them.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/xbp/keyboard.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpcrt.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class TextKeyboard : public XbpTest {
protected:
    // A shown text console window that is the application window and has the focus.
    std::shared_ptr<XbpCrt> openConsole() {
        auto crt = XbpPart::make<XbpCrt>();
        crt->initCrt(obj(AppDesktop()), {}, {}, {}, {}, Value("Text"), Value(true));
        crt->create();
        SetAppWindow(crt);
        SetAppFocus(crt);
        drain();
        return crt;
    }
    static void post(int guiKey) { PostAppEvent(xbeP_Keyboard, Value(guiKey)); }
    // Every key Inkey() answers until none is left.
    static std::vector<int> readAll() {
        std::vector<int> keys;
        while (const int k = Inkey()) keys.push_back(k);
        return keys;
    }
    static Value call(const char* fn, std::initializer_list<Value> args) { return Functions::call(fn, args); }
};

TEST_F(TextKeyboard, BufferQueueAndTranslation) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<int> keys;
    } cases[] = {
        {"buffer in order", [] { Keyboard("ab\r"); }, {'a', 'b', 13}},
        {"KEYBOARD replaces what is left",
         [] {
             Keyboard("ab");
             Keyboard("xy");
         },
         {'x', 'y'}},
        {"CLEAR TYPEAHEAD empties the buffer",
         [] {
             Keyboard("ab");
             ClearTypeahead();
         },
         {}},
        {"buffered keys come before queued ones",
         [] {
             post(xbeK_DOWN);
             Keyboard("z");
         },
         {'z', 24}},
        {"GUI keys in text-mode numbers",
         [] {
             for (int k : std::initializer_list<int>{xbeK_F1, xbeK_F2, xbeK_F9, xbeK_F10, xbeK_PGDN, xbeK_UP,
                                                     xbeK_ENTER, int('q')})
                 post(k);
         },
         {28, -1, -8, -9, 3, 5, 13, 'q'}},
        {"registry: __Keyboard and Keyboard",
         [] {
             call("__Keyboard", {Value("12")});
             call("Keyboard", {Value("34")});
         },
         {'3', '4'}},
        {"registry: Keyboard without text and ClearTypeahead empty the buffer",
         [] {
             call("Keyboard", {Value("12")});
             call("Keyboard", {});
             post(xbeK_ESC);
             call("Keyboard", {Value("56")});
             call("ClearTypeahead", {});
         },
         {27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetEventState();
        c.setUp();
        EXPECT_EQ(readAll(), c.keys);
        if (!c.keys.empty()) {
            EXPECT_EQ(LastKey(), c.keys.back());
        }
    }
}

TEST_F(TextKeyboard, NextKeyLooksWithoutTaking) {
    EXPECT_EQ(NextKey(), 0);
    post(xbeK_F9);
    EXPECT_EQ(NextKey(), -8);
    Keyboard("q");
    EXPECT_EQ(call("NextKey", {}).n(), 'q');
    EXPECT_EQ(call("Inkey", {}).n(), 'q');
    EXPECT_EQ(call("LastKey", {}).n(), 'q');
    EXPECT_EQ(NextKey(), -8);
    EXPECT_EQ(Inkey(), -8);
    EXPECT_EQ(NextKey(), 0);
}

TEST_F(TextKeyboard, SetKeyAnswersThePreviousAction) {
    const Value first = makeBlock([](Args&) { return Value(); });
    const Value second = makeBlock([](Args&) { return Value(); });
    EXPECT_TRUE(SetKey(-8).isNil());
    EXPECT_TRUE(SetKey(-8, first).isNil());
    EXPECT_TRUE(SetKey(-8, second).exactEquals(first));
    EXPECT_TRUE(SetKey(28).isNil()) << "keys have actions of their own";
    EXPECT_TRUE(call("SetKey", {Value(-8)}).exactEquals(second)) << "one argument only reads";
    EXPECT_TRUE(SetKey(-8).exactEquals(second));
    EXPECT_TRUE(call("SetKey", {Value(-8), Value()}).exactEquals(second)) << "NIL removes";
    EXPECT_TRUE(SetKey(-8).isNil());
}

// In the console's wait a key with an action runs it instead of being read; the wait goes
// on with what the action left (here: a letter in the buffer that chooses a prompt).
TEST_F(TextKeyboard, ActionReplacesTheKeyInsideMenuTo) {
    auto crt = openConsole();
    struct Case {
        const char* what;
        int actionKey;
        std::string stuffs;  // what the action puts into the buffer
        std::vector<int> typed;
        int chosen;
        int actionRuns;
    } cases[] = {
        {"F9 types a letter that chooses", -8, "d", {xbeK_F9}, 3, 1},
        {"an action on Down takes the arrow's place", 24, "", {xbeK_DOWN, xbeK_DOWN, xbeK_ENTER}, 1, 2},
        {"F1 by its own number types a text-mode Down", 28, "\x18", {xbeK_F1, xbeK_ENTER}, 2, 1},
        {"keys without action act as usual", -8, "d", {xbeK_DOWN, xbeK_ENTER}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int runs = 0;
        std::vector<Value> args;
        SetKey(c.actionKey, makeBlock([&](Args& a) {
                   ++runs;
                   args = a.all();
                   Keyboard(c.stuffs);
                   return Value();
               }));
        int row = 5;
        for (const char* p : {"Eins", "Zwei", "Drei"}) console().prompt(row++, 10, p);
        ScriptedUser u;
        for (int k : c.typed) u.key(k);
        u.install();
        EXPECT_EQ(menuTo(1), c.chosen);
        EXPECT_EQ(runs, c.actionRuns);
        if (runs > 0) {
            ASSERT_EQ(args.size(), 3u);
            EXPECT_EQ(args[0].str(), "");
            EXPECT_EQ(args[1].n(), 0);
            EXPECT_EQ(args[2].str(), "");
        }
        EXPECT_TRUE(u.done());
        SetKey(c.actionKey, Value());
    }
    crt->destroy();
}

TEST_F(TextKeyboard, ConsoleWaitTakesBufferedKeysAndAnswersQueuedOnesAsTyped) {
    auto crt = openConsole();
    Keyboard("x");
    ScriptedUser u;
    u.key(xbeK_PGDN).install();
    EXPECT_EQ(readConsoleKey(), 'x');
    EXPECT_EQ(readConsoleKey(), xbeK_PGDN);
    EXPECT_EQ(LastKey(), 3);
    crt->destroy();
}

TEST_F(TextKeyboard, InkeyDoesNotRunActions) {
    int runs = 0;
    SetKey(-8, makeBlock([&](Args&) {
               ++runs;
               return Value();
           }));
    post(xbeK_F9);
    EXPECT_EQ(Inkey(), -8);
    EXPECT_EQ(runs, 0);
}

TEST_F(TextKeyboard, PauseEndsAtAKeyAndLeavesOtherEventsQueued) {
    // Nothing comes: the full time passes, and an event that is no key stays for its reader.
    PostAppEvent(xbeP_User, Value(7));
    auto t0 = Clock::now();
    EXPECT_EQ(Inkey(0.3), 0);
    EXPECT_GE(secondsSince(t0), 0.3);
    EXPECT_EQ(pendingEvents(), 1u);

    // A scripted step for a later screen does not act in the pause; a pause key ends it.
    ScriptedUser u;
    u.check([] {}).install();
    EXPECT_EQ(Inkey(0.2), 0);
    EXPECT_EQ(u.remaining(), 1u);
    ScriptedUser p;
    p.pauseKey(xbeK_F2).install();
    t0 = Clock::now();
    EXPECT_EQ(call("Inkey", {Value(5)}).n(), -1);
    EXPECT_LT(secondsSince(t0), 2.0);
    EXPECT_TRUE(p.done());
    Value mp1, mp2;
    XbpPtr o;
    EXPECT_EQ(AppEvent(mp1, mp2, o, 1), xbeP_User);
    EXPECT_EQ(mp1.n(), 7);
}

TEST_F(TextKeyboard, WaitWithoutLimitHandsOtherEventsToTheirParts) {
    auto crt = openConsole();
    ScriptedUser u;
    u.closeWindow([crt] { return crt; }).install();
    EXPECT_EQ(Inkey(0), 3) << "the close box posts PgDn to the console";
    crt->destroy();
}

}  // namespace
}  // namespace zev::xbp::testing
