// Plz: puts the postcode in front of a town name, looked up from a street address in the
// street table "Tolde.dbf" (index "xtolde", ordered by the street as stored) of the one town
// the table serves. Every other town comes back unchanged.
#pragma once

#include <string>

namespace zev {

namespace rdd {
class WorkArea;
}

// "Lange Straße 12" and "Tolde" give "29575 Tolde"; an address not in the table gives
// "????? Tolde". Opens the street table in work area 10 and leaves it open there; the
// caller's work area is current again afterwards.
std::string Plz(const std::string& xstr, const std::string& xort);

namespace cases {

// The address split at its first digit 1-9: the street before it and up to five characters
// of house number from it, both without trailing blanks. hasNumber false: no such digit.
struct StreetAddress {
    std::string street;
    std::string number;
    bool hasNumber = false;
};
StreetAddress splitStreetAddress(const std::string& xstr);

// "Lange Straße" -> "Lange Str", "Hauptstraße" -> "Hauptstr": the street word cut after its
// abbreviation, first for "Straße", then for "straße".
std::string shortenStreetWord(std::string street);

// House-number range of a street-table record: characters 1-4 the lowest, 9-12 the highest
// number (0 or blanks: open end, 999).
struct NumberRange {
    int low = 0;
    int high = 999;
    bool holds(int n) const { return n >= low && n <= high; }
};
NumberRange numberRange(const std::string& nr);

// postcode + " " + the first 24 characters of the town, trailing blanks removed.
std::string townWithPostcode(const std::string& plz, const std::string& town);

// The lookup on an open street table whose controlling order is by street: the result text.
std::string lookupPostcode(rdd::WorkArea& streets, const std::string& xstr, const std::string& xort);

}  // namespace cases
}  // namespace zev
