#include "cases/postcode.h"

#include "cases/expr_helpers.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace cases {

namespace {

constexpr int kStreetArea = 10;

std::string fieldText(rdd::WorkArea& a, const char* name) {
    Value v = a.fieldGet(a.fieldPos(name));
    return v.isChar() ? v.str() : std::string();
}

std::string unknownAddress(const std::string& town) { return townWithPostcode("?????", town); }

void cutAfterAbbreviation(std::string& street, const std::string& word) {
    size_t at = street.find(word);
    if (at != std::string::npos) street.resize(at + 3);
}

// The record's postcode when its side and range hold the house number.
bool matches(rdd::WorkArea& t, const std::string& side, int number) {
    return fieldText(t, "KENNZ").starts_with(side) && numberRange(fieldText(t, "NR")).holds(number);
}

}  // namespace

StreetAddress splitStreetAddress(const std::string& xstr) {
    std::string s = rtrim(xstr);
    StreetAddress r;
    size_t at = s.find_first_of("123456789");
    if (at == std::string::npos) return r;
    r.hasNumber = true;
    r.street = rtrim(s.substr(0, at));
    r.number = rtrim(s.substr(at, 5));
    return r;
}

std::string shortenStreetWord(std::string street) {
    cutAfterAbbreviation(street, "Straße"_cp);
    cutAfterAbbreviation(street, "straße"_cp);
    return street;
}

NumberRange numberRange(const std::string& nr) {
    auto part = [&nr](size_t from, size_t n) { return from < nr.size() ? nr.substr(from, n) : std::string(); };
    NumberRange r;
    r.low = static_cast<int>(val(part(0, 4)));
    int high = static_cast<int>(val(part(8, 4)));
    r.high = high == 0 ? 999 : high;
    return r;
}

std::string townWithPostcode(const std::string& plz, const std::string& town) {
    return rtrim(plz + " " + town.substr(0, 24));
}

std::string lookupPostcode(rdd::WorkArea& t, const std::string& xstr, const std::string& xort) {
    StreetAddress addr = splitStreetAddress(xstr);
    if (!addr.hasNumber) return unknownAddress(xort);
    std::string street = shortenStreetWord(addr.street);
    if (!t.seek(Value(street), false)) return unknownAddress(xort);
    if (fieldText(t, "KENNZ").starts_with("0")) return townWithPostcode(fieldText(t, "PLZ"), xort);
    int number = static_cast<int>(val(addr.number));
    std::string side = number % 2 == 0 ? "1" : "2";
    for (;;) {
        if (matches(t, side, number)) return townWithPostcode(fieldText(t, "PLZ"), xort);
        t.skip(1);
        if (t.eof()) return rtrim(xort);
        if (!fieldText(t, "STRASSE").starts_with(street)) return unknownAddress(xort);
    }
}

}  // namespace cases

std::string Plz(const std::string& xstr, const std::string& xort) {
    rdd::Workspace& ws = rdd::workspace();
    const int oldArea = ws.currentArea();
    if (!upper(xort).starts_with("TOLDE")) return cases::rtrim(xort);
    ws.select(cases::kStreetArea);
    std::string result;
    try {
        DBaufmachen("Tolde", "xtolde", "S");
        result = cases::lookupPostcode(ws.current(), xstr, xort);
    } catch (...) {
        ws.select(oldArea);
        throw;
    }
    ws.select(oldArea);
    return result;
}

}  // namespace zev
