// The rules of the address pick: which entry fields of the address register go into the four
// case fields the caller names, which case fields the deceased and client copies fill, and
// how the spouse becomes the client.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zev::cases {

enum class CopyVariant {
    AtHome,       // code "W": no list, "zu Hause" at the deceased's address
    CodeOnly,     // first target begins with "gkz": the code into all four
    PriceTerms,   // second target begins with "preisgr": code, price group, discount, terms
    Address       // code, name1, street, town
};

// The variant for a code and the first two target names (prefix tests, case counting).
CopyVariant copyVariant(const std::string& cVerskz, const std::string& cFAdr0,
                        const std::string& cFAdr1);

// The register fields copied into the four targets by a list variant, in target order.
std::vector<std::string> registerSources(CopyVariant v);

// Pairs {case field, register field} of the deceased (Yes) and client (No) copies; an empty
// register field blanks the case field.
using FieldCopies = std::vector<std::pair<std::string, std::string>>;
const FieldCopies& deceasedCopies();
const FieldCopies& clientCopies();

// The client's salutation and relation when the spouse becomes the client; empty strings
// leave both unchanged.
struct SpouseAsClient {
    std::string salutation;
    std::string relation;
};
SpouseAsClient spouseAsClient(const std::string& anrede);

// The first of the candidate fields that `has` answers true for; "" for none.
template <class Has>
std::string firstFieldOf(const std::vector<std::string>& candidates, Has has) {
    for (const std::string& f : candidates)
        if (has(f)) return f;
    return {};
}

}  // namespace zev::cases
