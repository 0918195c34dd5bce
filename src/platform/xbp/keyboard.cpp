#include "platform/xbp/keyboard.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>

#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpcrt_screen.h"

namespace zev::xbp {

namespace {

struct KeyboardState {
    std::deque<int> buffer;  // characters put by KEYBOARD, in order
    std::map<int, Value> actions;
    int lastKey = 0;
};

KeyboardState& kb() {
    static KeyboardState s;
    return s;
}

// A key as read: the queue's number and its text-mode number.
struct ReadKey {
    int queued = 0;
    int text = 0;
};

ReadKey fromQueue(const Value& mp1) {
    const int n = mp1.isNum() ? static_cast<int>(mp1.n()) : 0;
    return {n, textModeKey(n)};
}

std::optional<ReadKey> fromBuffer() {
    auto& b = kb().buffer;
    if (b.empty()) return std::nullopt;
    const int k = b.front();
    b.pop_front();
    return ReadKey{k, k};
}

// The next key event within `limitMs` (negative: without limit). With `dispatch` every
// other event is handed to its part meanwhile; without, other events stay queued.
std::optional<ReadKey> queuedKey(long long limitMs, detail::WaitKind kind, bool dispatch) {
    for (;;) {
        Value mp1, mp2;
        XbpPtr target;
        const int n = detail::waitEvent(dispatch ? 0 : xbeP_Keyboard, limitMs, kind, mp1, mp2, target);
        if (n == xbe_None) return std::nullopt;
        if (n == xbeP_Keyboard) return fromQueue(mp1);
        if (target) target->handleEvent(n, mp1, mp2);
    }
}

ReadKey remember(ReadKey k) {
    kb().lastKey = k.text;
    return k;
}

// Runs the action on the key, if there is one; true when it ran.
bool runAction(int textKey) {
    const Value action = SetKey(textKey);
    if (!action.isBlock()) return false;
    evalBlock(action, {Value(""), Value(0), Value("")});
    return true;
}

int intArg(const Value& v) { return v.isNum() ? static_cast<int>(v.n()) : 0; }

}  // namespace

void Keyboard(std::string_view cp850) {
    ClearTypeahead();
    for (char c : cp850) kb().buffer.push_back(static_cast<unsigned char>(c));
}

void ClearTypeahead() { kb().buffer.clear(); }

Value SetKey(int nKey) {
    auto it = kb().actions.find(nKey);
    return it == kb().actions.end() ? Value() : it->second;
}

Value SetKey(int nKey, const Value& action) {
    Value previous = SetKey(nKey);
    if (action.isBlock()) kb().actions[nKey] = action;
    else kb().actions.erase(nKey);
    return previous;
}

int Inkey() {
    std::optional<ReadKey> k = fromBuffer();
    if (!k) k = queuedKey(0, detail::WaitKind::KeyPause, false);
    return k ? remember(*k).text : 0;
}

int Inkey(double seconds) {
    if (std::optional<ReadKey> k = fromBuffer()) return remember(*k).text;
    const bool forever = seconds <= 0;
    const long long limitMs = forever ? -1 : std::max(1LL, std::llround(seconds * 1000));
    std::optional<ReadKey> k = forever ? queuedKey(-1, detail::WaitKind::Forever, true)
                                       : queuedKey(limitMs, detail::WaitKind::KeyPause, false);
    return k ? remember(*k).text : 0;
}

int NextKey() {
    if (!kb().buffer.empty()) return kb().buffer.front();
    Value mp1;
    return detail::peekEvent(xbeP_Keyboard, mp1) ? fromQueue(mp1).text : 0;
}

int LastKey() { return kb().lastKey; }

int readConsoleKey() {
    for (;;) {
        std::optional<ReadKey> k = fromBuffer();
        if (!k) k = queuedKey(-1, detail::WaitKind::Forever, true);
        remember(*k);
        if (!runAction(k->text)) return k->queued;
    }
}

void resetKeyboard() { kb() = KeyboardState{}; }

void registerKeyboardFunctions() {
    // KEYBOARD cText; without a text (NIL) it empties the buffer, as CLEAR TYPEAHEAD.
    auto keyboard = [](Args& a) {
        if (a[0].isChar()) Keyboard(a[0].str());
        else ClearTypeahead();
        return Value();
    };
    Functions::add("__Keyboard", keyboard);
    Functions::add("Keyboard", keyboard);
    Functions::add("ClearTypeahead", [](Args&) {
        ClearTypeahead();
        return Value();
    });
    // SetKey(nKey) reads; SetKey(nKey, bAction) assigns, also when bAction is NIL (removes).
    Functions::add("SetKey", [](Args& a) {
        return a.passed(1) ? SetKey(intArg(a[0]), a[1]) : SetKey(intArg(a[0]));
    });
    Functions::add("Inkey", [](Args& a) { return Value(a[0].isNum() ? Inkey(a[0].n()) : Inkey()); });
    Functions::add("NextKey", [](Args&) { return Value(NextKey()); });
    Functions::add("LastKey", [](Args&) { return Value(LastKey()); });
}

}  // namespace zev::xbp
