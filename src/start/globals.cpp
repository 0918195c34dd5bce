#include "start/globals.h"

#include <utility>
#include <vector>

#include "platform/rt/vars.h"
#include "start/currency_names.h"

namespace zev::start {

const char* const kFirmLine = "Vuvaderungen Z.E.V.  -  Brackwelde";

namespace {

using Decl = std::pair<std::string, Value>;

// The names in the order EUROV declares them. v_m and v_mh come twice, as in the plain
// names and again among the invoice totals; the second declaration changes nothing.
std::vector<Decl> settingsDeclarations() {
    std::vector<Decl> d;
    auto none = [&d](std::initializer_list<const char*> names) {
        for (const char* n : names) d.emplace_back(n, Value());
    };
    none({"zschl_voll", "zschl_halb", "xfaktor", "xdmeu", "cBName", "cBestnr", "cProgTyp",
          "cPubAuf", "cSystem", "nSystem", "cFirma"});
    // The firm line of the settings (field firma1): the funeral home's own name on its sheets.
    d.emplace_back("cFirma1", Value(""));
    for (const CurrencyPair& p : currencyPairs()) d.emplace_back(p.plain, Value());
    for (const CurrencyPair& p : currencyPairs()) d.emplace_back(p.twin, Value());
    none({"v_m", "v_mh"});
    none({"cD0", "cD1", "cD2", "cD3", "cD4", "cD5", "cD6", "cDDD", "cIhr"});
    d.emplace_back("cDrucker", Value("HP"));
    d.emplace_back("cLPT", Value("LPT1"));
    none({"cTextprog", "cComCom"});
    d.emplace_back("cLPTSCR", Value("S"));
    none({"oPrinterPS", "oFont"});
    d.emplace_back("nPpS", Value(25));
    d.emplace_back("nPpZ", Value(47));
    d.emplace_back("cDatver", Value(""));
    d.emplace_back("cNetver", Value(""));
    d.emplace_back("cLon", Value("L"));
    d.emplace_back("cPicture", Value("@ 99,999.99"));
    d.emplace_back("cColor", Value("W"));
    none({"cDDD0", "cDDD1", "cDDD2", "cDDD3", "cDDD4", "cDDD5", "cDDD6", "oBestMaske"});
    none({"cVersBM", "cAdrBM", "cTermBM", "cSerieBM", "cLeistBM"});
    none({"cFarbeBG", "nBezZeil", "lVor", "lVorH"});
    return d;
}

}  // namespace

void declareStartGlobals() {
    for (const char* n : {"NurWindows", "upfehl", "vnetz", "schalt", "vara"})
        vars::declarePublic(n, Value());
    vars::assign("upfehl", Value(0));
    vars::assign("schalt", Value(" "));
    vars::assign("vara", Value(".F."));
}

void declareSettingsGlobals() {
    for (auto& [name, start] : settingsDeclarations()) vars::declarePublic(name, start);
}

}  // namespace zev::start
