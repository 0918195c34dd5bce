#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/macro/macro.h"
#include "platform/macro/stdfn.h"

namespace zev::macro {

namespace stdfn {

const Value& need(const Args& a, size_t i, char type, int subCode, const char* fn) {
    const Value& v = a[i];
    if (v.valType() != type) {
        std::vector<Value> args(a.all().begin(), a.all().end());
        for (Value& x : args) x = x.deref();
        argError(subCode, fn, std::move(args));
    }
    return v;
}

double optNum(const Args& a, size_t i, double def) { return a[i].isNum() ? a[i].n() : def; }

std::string optStr(const Args& a, size_t i, std::string def) { return a[i].isChar() ? a[i].str() : def; }

bool optBool(const Args& a, size_t i, bool def) { return a[i].isLogical() ? a[i].l() : def; }

long long toCount(double n) {
    if (std::isnan(n)) return 0;
    const double lim = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<long long>(std::trunc(std::clamp(n, -lim, lim)));
}

}  // namespace stdfn

void registerStandardFunctions() {
    static const bool done = [] {
        stdfn::registerNumberFunctions();
        stdfn::registerStringFunctions();
        stdfn::registerMemoFunctions();
        stdfn::registerDateFunctions();
        stdfn::registerArrayFunctions();
        stdfn::registerMiscFunctions();
        stdfn::registerFileFunctions();
        stdfn::registerSetFunctions();
        return true;
    }();
    (void)done;
}

}  // namespace zev::macro
