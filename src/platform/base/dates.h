// Dates as Julian day numbers, formatted and parsed by the current date settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zev {

// Julian day number; 0 is the empty date, which sorts before every real date.
using DayNum = int32_t;

// The day number of a Gregorian date (years 1..9999); 0 when the date is impossible.
DayNum makeDate(int y, int m, int d);
// The calendar's range: 1 January of year 1 and 31 December 9999.
constexpr DayNum kFirstDay = 1721426;
constexpr DayNum kLastDay = 5373484;
// Date arithmetic (date + days): false when the result leaves the calendar's range (the
// empty date counts from day 0, as it always has).
bool addDays(DayNum day, double days, DayNum& out);
// Year, month and day of a date; all 0 for the empty date.
void splitDate(DayNum day, int& y, int& m, int& d);
// Sunday 1 .. Saturday 7; 0 for the empty date.
int dayOfWeek(DayNum day);

// The date in a format whose runs of d, m, y (either case) take the day, month and year
// (a year run shorter than four gives the last digits); other characters stay. The empty
// date gives the format with blanks for the digits.
std::string formatDate(DayNum day, std::string_view format);
// DToC(): formatDate with the current format.
std::string dtoc(DayNum day);
// CToD(): digits in the day/month/year order of the current format, two-digit years by
// EPOCH; an impossible or empty text gives the empty date.
DayNum ctod(std::string_view text);
// DToS(): "YYYYMMDD", 8 blanks for the empty date.
std::string dtos(DayNum day);
// SToD(): exactly 8 digits of a valid date, otherwise the empty date.
DayNum stod(std::string_view text);
// German month and weekday names in cp850 ("März", "Sonntag"); "" for the empty date.
std::string cmonth(DayNum day);
std::string cdow(DayNum day);

// Today's date, the seconds since midnight (with fractions) and "hh:mm:ss", local time.
DayNum today();
double secondsSinceMidnight();
std::string timeString();

}  // namespace zev
