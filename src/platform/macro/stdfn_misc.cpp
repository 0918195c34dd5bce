// Empty, ValType, Type, IIF, object tests, NationMsg, AppName, SetLocale, Tone, Sleep, and
// the "?" display form of values.
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdfn.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/object.h"
#include "platform/rt/tone.h"

namespace zev::macro {

namespace {

// National message texts. 108-129 are read as font compound names (size.face [styles]);
// 129 + 109 + 108 joined give the bold italic measuring font.
const std::map<int, std::string>& nationTable() {
    static const std::map<int, std::string> t = {
        {108, " Kursiv"},                   // style word, joined after 129 and 109
        {109, " Fett"},                     // style word, joined after 129
        {110, "8.Arial"},                   // push-button font of small screens
        {111, "10.Arial"},                  // push-button font of larger screens
        {112, "10.Arial Fett"},             // bold standard font
        {113, "12.Arial"},
        {114, "12.Arial Fett"},
        {115, "10.Arial"},                  // measuring font, slot 2
        {116, "10.Arial Fett"},             // measuring font, slot 3
        {117, "8.Courier New"},
        {118, "10.Courier New Fett"},
        {119, "12.Courier New Fett"},
        {120, "8.Times New Roman"},
        {121, "12.Times New Roman Fett"},
        {122, "10.Courier New"},            // fixed-pitch font of the account memo
        {123, "12.Courier New"},
        {124, "8.Arial Fett"},
        {125, "9.Arial"},
        {126, "9.Arial Fett"},
        {127, "10.Times New Roman"},        // measuring font, slot 5
        {128, "10.Times New Roman Fett"},   // measuring font, slot 6
        {129, "12.Times New Roman"},        // measuring font, slot 7 (with 109 and 108)
    };
    return t;
}

std::string normaliseExeName(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    base = upperName(base);
    if (base.find('.') == std::string::npos) base += ".EXE";
    return base;
}

std::string& appNameSlot() {
    static std::string name;
    return name;
}

std::string argv0() {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(f, first, '\0');
    return first;
}

std::map<int, std::string>& localeItems() {
    static std::map<int, std::string> items = {{6, "1"}};
    return items;
}

ObjectPtr objectArg(const Args& a) { return a[0].isObject() ? a[0].obj() : nullptr; }

}  // namespace

void setAppName(std::string_view exeName) { appNameSlot() = normaliseExeName(exeName); }

std::string appName() {
    if (appNameSlot().empty()) appNameSlot() = normaliseExeName(argv0());
    return appNameSlot();
}

std::string nationMsg(int n) {
    auto it = nationTable().find(n);
    return it == nationTable().end() ? std::string() : it->second;
}

std::string localeItem(int item) {
    RtSettings& s = settings();
    switch (item) {
    case 3: return std::string(1, s.decimalPoint);
    case 4: return std::string(1, s.thousandsSep);
    case 5: return s.currency;
    default: {
        auto it = localeItems().find(item);
        return it == localeItems().end() ? std::string() : it->second;
    }
    }
}

void setLocaleItem(int item, std::string_view value) {
    RtSettings& s = settings();
    switch (item) {
    case 3: if (!value.empty()) s.decimalPoint = value[0]; return;
    case 4: if (!value.empty()) s.thousandsSep = value[0]; return;
    case 5: s.currency = std::string(value); return;
    default: localeItems()[item] = std::string(value);
    }
}

std::string displayText(const Value& value) {
    const Value& v = value.deref();
    switch (v.valType()) {
    case 'U': return "NIL";
    case 'C': return v.str();
    case 'N': return strDefault(v.n(), v.width(), v.dec());
    case 'D': return dtoc(v.d());
    case 'L': return v.l() ? ".T." : ".F.";
    case 'A': return "{...}";
    case 'B': return "{||...}";
    default: return v.obj() ? v.obj()->className() : std::string("NIL");
    }
}

namespace stdfn {

void registerMiscFunctions() {
    def("Empty", [](Args& a) { return Value(a[0].empty()); });
    def("ValType", [](Args& a) { return Value(std::string(1, a[0].valType())); });
    def("Type", [](Args& a) { return Value(typeOf(need(a, 0, 'C', 1121, "TYPE").str())); });
    auto iif = [](Args& a) {
        if (!a[0].isLogical()) argError(1066, "IIF", {a[0]});
        return a[0].l() ? a[1] : a[2];
    };
    def("IIF", iif);
    def("IF", iif);
    def("IsMemberVar", [](Args& a) {
        ObjectPtr o = objectArg(a);
        return Value(o && a[1].isChar() && o->hasMember(a[1].str()));
    });
    def("IsMethod", [](Args& a) {
        ObjectPtr o = objectArg(a);
        return Value(o && a[1].isChar() && o->hasMethod(a[1].str()));
    });
    def("IsDerivedFrom", [](Args& a) {
        ObjectPtr o = objectArg(a);
        return Value(o && a[1].isChar() && o->isDerivedFrom(a[1].str()));
    });
    def("NationMsg", [](Args& a) { return Value(nationMsg(static_cast<int>(toCount(optNum(a, 0, 0))))); });
    def("AppName", [](Args&) { return Value(appName()); });
    def("SetLocale", [](Args& a) {
        int item = static_cast<int>(toCount(need(a, 0, 'N', 2020, "SETLOCALE").n()));
        Value old(localeItem(item));
        if (a[1].isChar()) setLocaleItem(item, a[1].str());
        return old;
    });
    def("Tone", [](Args& a) {
        tone(optNum(a, 0, 0), optNum(a, 1, 1.0));
        return Value();
    });
    // Sleep(n): pauses n hundredths of a second.
    def("Sleep", [](Args& a) {
        long long n = toCount(optNum(a, 0, 0));
        if (n > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10 * n));
        return Value();
    });
}

}  // namespace stdfn
}  // namespace zev::macro
