// Set(): the classic setting numbers, dispatched to the module that owns each setting. The
// run-time settings (platform/base settings()) are answered here.
#include <algorithm>
#include <map>

#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/macro/stdfn.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/read_only.h"

namespace zev::macro {

namespace {

std::map<int, SettingHandler>& handlers() {
    static std::map<int, SettingHandler> h;
    return h;
}

SettingHandler switchSetting(bool RtSettings::*field) {
    return [field](const Value& v, bool) {
        bool& slot = settings().*field;
        const bool old = slot;
        slot = switchValue(v, old);
        return Value(old);
    };
}

// A whole number of at least `least`.
SettingHandler numberSetting(int RtSettings::*field, int least) {
    return [field, least](const Value& v, bool) {
        int& slot = settings().*field;
        const int old = slot;
        if (v.isNum()) slot = std::max(least, static_cast<int>(stdfn::toCount(v.n())));
        return Value(old);
    };
}

Value dateFormatSetting(const Value& v, bool) {
    Value old(settings().dateFormat);
    if (v.isChar()) setDateFormat(v.str());
    return old;
}

}  // namespace

void registerSetting(int number, SettingHandler handler) { handlers()[number] = std::move(handler); }

Value setSetting(int number, const Value& newValue, bool additive) {
    auto it = handlers().find(number);
    return it == handlers().end() ? Value() : it->second(newValue.deref(), additive);
}

bool switchValue(const Value& value, bool current) {
    const Value& v = value.deref();
    if (v.isLogical()) return v.l();
    if (!v.isChar()) return current;
    const std::string u = upper(v.str());
    if (u.rfind("ON", 0) == 0) return true;
    if (u.rfind("OF", 0) == 0) return false;
    return current;
}

namespace stdfn {

void registerSetFunctions() {
    registerSetting(SET_EXACT, switchSetting(&RtSettings::exact));
    registerSetting(SET_FIXED, switchSetting(&RtSettings::fixed));
    registerSetting(SET_DECIMALS, numberSetting(&RtSettings::decimals, 0));
    registerSetting(SET_DATEFORMAT, dateFormatSetting);
    registerSetting(SET_EPOCH, numberSetting(&RtSettings::epoch, 0));
    registerSetting(SET_EXCLUSIVE, switchSetting(&RtSettings::exclusive));
    registerSetting(SET_SOFTSEEK, switchSetting(&RtSettings::softSeek));
    registerSetting(SET_DELETED, switchSetting(&RtSettings::deleted));
    registerSetting(SET_BELL, switchSetting(&RtSettings::bell));
    registerSetting(SET_CONFIRM, switchSetting(&RtSettings::confirm));
    registerSetting(SET_INSERT, switchSetting(&RtSettings::insertMode));
    def("Set", [](Args& a) {
        const int number = static_cast<int>(toCount(need(a, 0, 'N', 2020, "SET").n()));
        if (!a[1].isNil()) requireChangesAllowed("SET");
        return setSetting(number, a[1], optBool(a, 2, false));
    });
}

}  // namespace stdfn
}  // namespace zev::macro
