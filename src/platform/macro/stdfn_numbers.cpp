// Str, StrZero, Val, Int, Round, Abs, Min, Max, Mod.
#include <algorithm>
#include <cmath>

#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/macro/stdfn.h"

namespace zev::macro::stdfn {

namespace {

// Positions before the point of a number's display width.
int integerWidth(const Value& n) {
    int w = n.width() - (n.dec() > 0 ? n.dec() + 1 : 0);
    return w > 0 ? w : 10;
}

using Formatter = std::string (*)(double, int, int);

// Str()/StrZero(): without width the value's attributes; negative width or decimals count as
// omitted; an explicit NIL width or decimals is error 1099.
Value formatNumber(const Args& a, const char* fn, Formatter fixed, bool zeroFill) {
    const Value& n = need(a, 0, 'N', 1099, fn);
    for (size_t i = 1; i < 3; ++i)
        if (a.passed(i) && !a[i].isNum()) argError(1099, fn, {a[0], a[1], a[2]});
    bool hasWidth = a.passed(1) && a[1].n() >= 0;
    bool hasDec = a.passed(2) && a[2].n() >= 0;
    if (hasWidth) checkLength(static_cast<size_t>(toCount(a[1].n())), fn);
    if (hasDec) checkLength(static_cast<size_t>(toCount(a[2].n())), fn);
    int dec = hasDec ? static_cast<int>(toCount(a[2].n())) : (hasWidth ? 0 : n.dec());
    if (hasWidth) return Value(fixed(n.n(), static_cast<int>(toCount(a[1].n())), dec));
    int width = integerWidth(n) + (dec > 0 ? dec + 1 : 0);
    if (!zeroFill) return Value(strDefault(n.n(), width, dec));
    return Value(strZero(n.n(), width, dec));
}

Value chooseNumOrDate(const Args& a, const char* fn, int subCode, bool wantMax) {
    const Value& x = a[0];
    const Value& y = a[1];
    bool nums = x.isNum() && y.isNum();
    bool dates = x.isDate() && y.isDate();
    if (!nums && !dates) argError(subCode, fn, {x, y});
    double vx = nums ? x.n() : x.d(), vy = nums ? y.n() : y.d();
    bool takeX = wantMax ? vx >= vy : vx <= vy;
    return takeX ? x : y;
}

}  // namespace

void registerNumberFunctions() {
    def("Str", [](Args& a) { return formatNumber(a, "STR", strN, false); });
    def("StrZero", [](Args& a) { return formatNumber(a, "STRZERO", strZero, true); });
    def("Val", [](Args& a) {
        const Value& s = need(a, 0, 'C', 1098, "VAL");
        int width = 0, dec = 0;
        double v = val(s.str(), &width, &dec);
        return Value::num(v, std::min(width, kMaxDecimals + 1), std::min(dec, kMaxDecimals));
    });
    def("Int", [](Args& a) {
        const Value& n = need(a, 0, 'N', 1090, "INT");
        return Value::num(std::trunc(n.n()) + 0.0, integerWidth(n), 0);
    });
    def("Round", [](Args& a) {
        const Value& n = need(a, 0, 'N', 1094, "ROUND");
        const long long dec = toCount(need(a, 1, 'N', 1094, "ROUND").n());
        if (dec > kMaxDecimals || dec < -kMaxDecimals)
            throwError(EG_ARG, 1094, "Zu viele Dezimalstellen", "ROUND", {a[0], a[1]});
        return Value::numComputed(roundHalfAway(n.n(), static_cast<int>(dec)) + 0.0, dec > 0 ? static_cast<int>(dec) : 0);
    });
    def("Abs", [](Args& a) {
        const Value& n = need(a, 0, 'N', 1089, "ABS");
        return Value::num(std::fabs(n.n()), n.width(), n.dec());
    });
    def("Max", [](Args& a) { return chooseNumOrDate(a, "MAX", 1093, true); });
    def("Min", [](Args& a) { return chooseNumOrDate(a, "MIN", 1092, false); });
    def("Mod", [](Args& a) {
        const Value& x = need(a, 0, 'N', 1085, "MOD");
        const Value& y = need(a, 1, 'N', 1085, "MOD");
        if (y.n() == 0) return zeroDivision(1341, "MOD", {x, y});
        double r = std::fmod(x.n(), y.n());
        if (r != 0 && (r < 0) != (y.n() < 0)) r += y.n();
        return Value::numComputed(r + 0.0, settings().decimals);
    });
}

}  // namespace zev::macro::stdfn
