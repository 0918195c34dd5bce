#include "cases/address_rules.h"

#include "cases/expr_helpers.h"
#include "platform/base/cp850.h"

namespace zev::cases {

CopyVariant copyVariant(const std::string& cVerskz, const std::string& cFAdr0,
                        const std::string& cFAdr1) {
    if (upper(rtrim(cVerskz)) == "W") return CopyVariant::AtHome;
    if (cFAdr0.starts_with("gkz")) return CopyVariant::CodeOnly;
    if (cFAdr1.starts_with("preisgr")) return CopyVariant::PriceTerms;
    return CopyVariant::Address;
}

std::vector<std::string> registerSources(CopyVariant v) {
    switch (v) {
        case CopyVariant::CodeOnly: return {"VERSKZ", "VERSKZ", "VERSKZ", "VERSKZ"};
        case CopyVariant::PriceTerms: return {"VERSKZ", "PREISGR", "ABSCHLAG", "ZAHLBED"};
        case CopyVariant::Address: return {"VERSKZ", "NAME1", "STRASSE", "PLZ_ORT"};
        case CopyVariant::AtHome: break;
    }
    return {};
}

const FieldCopies& deceasedCopies() {
    static const FieldCopies c = {{"ANREDE", ""},          {"VORNAME", "NAME1"}, {"NAME", "NAME2"},
                                  {"GEB_NAME", ""},        {"STRASSE", "STRASSE"},
                                  {"PLZ_ORT", "PLZ_ORT"}};
    return c;
}

const FieldCopies& clientCopies() {
    static const FieldCopies c = {{"ANSP_ANR", ""},           {"ANSP_VNAME", "NAME1"},
                                  {"ANSP_NAME", "NAME2"},     {"ANSP_BEZ", ""},
                                  {"ANSP_STR", "STRASSE"},    {"ANSP_ORT", "PLZ_ORT"},
                                  {"ANSP_BANKV", "BANKV"},    {"ANSP_KTO", "KTO"},
                                  {"ANSP_BLZ", "BLZ"},        {"ANSP_KTOI", "ANSCHR1"}};
    return c;
}

SpouseAsClient spouseAsClient(const std::string& anrede) {
    if (anrede.starts_with("Herr")) return {"Frau", "Ehefrau"};
    if (anrede.starts_with("Frau")) return {"Herr", "Ehemann"};
    return {};
}

}  // namespace zev::cases
