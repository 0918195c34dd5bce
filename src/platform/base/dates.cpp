#include "platform/base/dates.h"

#include <cmath>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/base/cp850.h"
#include "platform/base/settings.h"

namespace zev {

using namespace zev::literals;

namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// n zero-padded to `width` digits.
std::string digits(int n, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
    return buf;
}

// A year shown in `width` positions: the last digits when shorter than four.
std::string yearDigits(int y, int width) {
    std::string s = digits(y, width);
    return width < 4 && static_cast<int>(s.size()) > width ? s.substr(s.size() - width) : s;
}

// Day, month and year fields in the order the current format names them.
struct FieldOrder {
    char field[3];
    int count = 0;
};

FieldOrder fieldOrder(std::string_view format) {
    FieldOrder order{};
    for (char c : format) {
        c = lowerAscii(c);
        if (c != 'd' && c != 'm' && c != 'y') continue;
        bool seen = false;
        for (int i = 0; i < order.count; ++i) seen = seen || order.field[i] == c;
        if (!seen && order.count < 3) order.field[order.count++] = c;
    }
    return order;
}

// A two-digit year by the EPOCH rule.
int applyEpoch(int year) {
    if (year > 99) return year;
    const int epoch = settings().epoch;
    const int century = epoch / 100 * 100;
    return century + year + (year < epoch % 100 ? 100 : 0);
}

std::tm localNow(double* fraction = nullptr) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    if (fraction) {
        const auto since = now.time_since_epoch();
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
        *fraction = std::chrono::duration<double>(since - whole).count();
        if (*fraction < 0) *fraction = 0;
    }
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

DayNum makeDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return 0;
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

bool addDays(DayNum day, double days, DayNum& out) {
    if (!std::isfinite(days)) return false;
    const double r = static_cast<double>(day) + std::trunc(days);
    const double low = day == 0 ? 0 : kFirstDay;
    if (r < low || r > kLastDay) return false;
    out = static_cast<DayNum>(r);
    return true;
}

void splitDate(DayNum day, int& y, int& m, int& d) {
    if (day <= 0 || day > kLastDay) {
        y = m = d = 0;
        return;
    }
    const int a = day + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int dd = (4 * c + 3) / 1461;
    const int e = c - 1461 * dd / 4;
    const int mm = (5 * e + 2) / 153;
    d = e - (153 * mm + 2) / 5 + 1;
    m = mm + 3 - 12 * (mm / 10);
    y = 100 * b + dd - 4800 + mm / 10;
}

int dayOfWeek(DayNum day) { return day <= 0 ? 0 : (day + 1) % 7 + 1; }

std::string formatDate(DayNum day, std::string_view format) {
    int y, m, d;
    splitDate(day, y, m, d);
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = lowerAscii(format[i]);
        if (c != 'd' && c != 'm' && c != 'y') {
            out += format[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < format.size() && lowerAscii(format[i]) == c) ++i, ++run;
        const int width = static_cast<int>(run);
        if (day <= 0) out.append(run, ' ');
        else out += c == 'y' ? yearDigits(y, width) : digits(c == 'd' ? d : m, width);
    }
    return out;
}

std::string dtoc(DayNum day) { return formatDate(day, settings().dateFormat); }

DayNum ctod(std::string_view text) {
    const FieldOrder order = fieldOrder(settings().dateFormat);
    int value[3] = {0, 0, 0};
    int field = 0;
    bool inDigits = false;
    for (char c : text) {
        if (isDigit(c)) {
            inDigits = true;
            if (value[field] < 100000) value[field] = value[field] * 10 + (c - '0');
        } else if (inDigits) {
            inDigits = false;
            if (++field == 3) break;
        }
    }
    int y = 0, m = 1, d = 1;
    for (int i = 0; i < order.count; ++i) {
        if (order.field[i] == 'd') d = value[i];
        else if (order.field[i] == 'm') m = value[i];
        else y = value[i];
    }
    if (d == 0 || m == 0) return 0;  // also the empty text
    return makeDate(applyEpoch(y), m, d);
}

std::string dtos(DayNum day) {
    if (day <= 0) return std::string(8, ' ');
    int y, m, d;
    splitDate(day, y, m, d);
    return digits(y, 4) + digits(m, 2) + digits(d, 2);
}

DayNum stod(std::string_view text) {
    if (text.size() != 8) return 0;
    for (char c : text)
        if (!isDigit(c)) return 0;
    auto num = [&](std::size_t pos, std::size_t len) {
        int n = 0;
        for (std::size_t i = pos; i < pos + len; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    return makeDate(num(0, 4), num(4, 2), num(6, 2));
}

std::string cmonth(DayNum day) {
    static const std::string kMonths[12] = {
        "Januar", "Februar", "März"_cp, "April", "Mai", "Juni",
        "Juli", "August", "September", "Oktober", "November", "Dezember"};
    int y, m, d;
    splitDate(day, y, m, d);
    return m == 0 ? std::string() : kMonths[m - 1];
}

std::string cdow(DayNum day) {
    static const std::string kDays[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                         "Donnerstag", "Freitag", "Samstag"};
    const int dow = dayOfWeek(day);
    return dow == 0 ? std::string() : kDays[dow - 1];
}

DayNum today() {
    const std::tm tm = localNow();
    return makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

double secondsSinceMidnight() {
    double fraction = 0;
    const std::tm tm = localNow(&fraction);
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
}

std::string timeString() {
    const std::tm tm = localNow();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace zev
