// Small public functions for the stored expressions of masks and sheets: a date with the
// month's name, the town part of a "postcode town" text, and the whole years between two
// dates stored into a field or variable.
#pragma once

#include <string>

#include "platform/base/dates.h"
#include "platform/rt/value.h"

namespace zev {

// " 5. März 2003": day in two places, ". ", the German month name, a blank, the year in four.
std::string MMzuMonat(DayNum dDatum);
// "12345 Musterstadt" and "1234 Musterstadt" give "Musterstadt"; a text that does not begin
// with a digit 1-9 comes back whole. Trailing blanks removed.
std::string ORTohnePLZ(const std::string& cPlzOrt);
// Stores the whole years from dDatum1 to dDatum2 (0 when a date is empty) into the field or
// variable named cDiff, under the lock of the current record.
void DatumDifferenz(const Value& dDatum1, const Value& dDatum2, const std::string& cDiff);

namespace cases {
// Int((yyyymmdd(d2) - yyyymmdd(d1)) / 10000), cut toward zero; 0 when a date is empty.
int yearsBetween(DayNum d1, DayNum d2);
// Trailing blanks removed.
std::string rtrim(std::string s);
}  // namespace cases

}  // namespace zev
