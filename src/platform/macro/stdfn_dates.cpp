// Date functions: Date, Time, Seconds, Day, Month, Year, DoW, CMonth, CDoW, DToC, CToD,
// DToS, SToD.
#include "platform/base/dates.h"
#include "platform/macro/stdfn.h"

namespace zev::macro::stdfn {

namespace {

enum class Part { Year, Month, Day };

Value datePart(const Args& a, Part part, int subCode, const char* fn) {
    DayNum d = need(a, 0, 'D', subCode, fn).d();
    int y = 0, m = 0, day = 0;
    splitDate(d, y, m, day);
    switch (part) {
    case Part::Year: return Value::num(y, 5, 0);
    case Part::Month: return Value::num(m, 3, 0);
    default: return Value::num(day, 3, 0);
    }
}

}  // namespace

void registerDateFunctions() {
    def("Date", [](Args&) { return Value::date(today()); });
    def("Time", [](Args&) { return Value(timeString()); });
    def("Seconds", [](Args&) { return Value::numComputed(secondsSinceMidnight(), 2); });
    def("Year", [](Args& a) { return datePart(a, Part::Year, 1112, "YEAR"); });
    def("Month", [](Args& a) { return datePart(a, Part::Month, 1113, "MONTH"); });
    def("Day", [](Args& a) { return datePart(a, Part::Day, 1114, "DAY"); });
    def("DoW", [](Args& a) { return Value::num(dayOfWeek(need(a, 0, 'D', 1115, "DOW").d()), 3, 0); });
    def("CMonth", [](Args& a) { return Value(cmonth(need(a, 0, 'D', 1116, "CMONTH").d())); });
    def("CDoW", [](Args& a) { return Value(cdow(need(a, 0, 'D', 1117, "CDOW").d())); });
    def("DToC", [](Args& a) { return Value(dtoc(need(a, 0, 'D', 1118, "DTOC").d())); });
    def("CToD", [](Args& a) { return Value::date(ctod(need(a, 0, 'C', 1119, "CTOD").str())); });
    def("DToS", [](Args& a) { return Value(dtos(need(a, 0, 'D', 1120, "DTOS").d())); });
    def("SToD", [](Args& a) { return Value::date(a[0].isChar() ? zev::stod(a[0].str()) : 0); });
}

}  // namespace zev::macro::stdfn
