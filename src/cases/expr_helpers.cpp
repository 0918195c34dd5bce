#include "cases/expr_helpers.h"

#include "platform/base/numbers.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "start/table_routines.h"

namespace zev {

namespace cases {

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

namespace {

long yyyymmdd(DayNum d) {
    int y, m, dd;
    splitDate(d, y, m, dd);
    return y * 10000L + m * 100L + dd;
}

}  // namespace

int yearsBetween(DayNum d1, DayNum d2) {
    if (d1 == 0 || d2 == 0) return 0;
    return static_cast<int>((yyyymmdd(d2) - yyyymmdd(d1)) / 10000);  // C++ division cuts toward zero
}

}  // namespace cases

std::string MMzuMonat(DayNum dDatum) {
    int y, m, d;
    splitDate(dDatum, y, m, d);
    return strN(d, 2, 0) + ". " + cmonth(dDatum) + " " + strN(y, 4, 0);
}

std::string ORTohnePLZ(const std::string& cPlzOrt) {
    if (val(cPlzOrt.substr(0, 1)) == 0) return cases::rtrim(cPlzOrt);
    // A five-digit postcode leaves its blank in position 6, a four-digit one in position 5.
    size_t from = cPlzOrt.size() > 5 && cPlzOrt[5] == ' ' ? 6 : 5;
    return from < cPlzOrt.size() ? cases::rtrim(cPlzOrt.substr(from)) : std::string();
}

void DatumDifferenz(const Value& dDatum1, const Value& dDatum2, const std::string& cDiff) {
    rdd::WorkArea& a = rdd::workspace().current();
    const bool locked = a.used() && !a.eof();
    if (locked) Satzsp(vars::get("oCB"));
    DayNum d1 = dDatum1.isDate() ? dDatum1.d() : 0;
    DayNum d2 = dDatum2.isDate() ? dDatum2.d() : 0;
    // Reading the target first lets a name that is neither field nor variable fail as any
    // faulty expression does, instead of creating a variable.
    macro::eval(cDiff);
    macro::assign(cDiff, Value::num(cases::yearsBetween(d1, d2), 10, 0));
    if (locked) a.unlockRecord(a.recNo());
}

}  // namespace zev
