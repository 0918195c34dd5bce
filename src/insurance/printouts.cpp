#include "insurance/printouts.h"

#include "insurance/print_layer.h"
#include "insurance/versff.h"
#include "insurance/work_copy.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"

namespace zev {

using namespace zev::insurance;

namespace {

constexpr int kCases = 1;

rdd::WorkArea& selected() { return rdd::workspace().current(); }

// A field of the selected work area (or of area n) as stored; NIL when there is none.
Value fieldIn(rdd::WorkArea& a, const char* name) {
    const int pos = a.fieldPos(name);
    return pos > 0 ? a.fieldGet(pos) : Value();
}
Value caseField(const char* name) { return fieldIn(rdd::workspace().area(kCases), name); }
std::string trimmed(const Value& v) { return masks::rtrim(v.isChar() ? v.str() : std::string()); }

void envelope(int firstRow) {
    if (!printLayerReady()) return;
    rdd::WorkArea& a = selected();
    const Value lines[] = {fieldIn(a, "NAME1"), fieldIn(a, "NAME2"), fieldIn(a, "STRASSE"), fieldIn(a, "PLZ_ORT")};
    druckerAnW();
    sage(firstRow, 45, lines[0]);
    sage(firstRow + 1, 45, lines[1]);
    sage(firstRow + 2, 45, lines[2]);
    sage(firstRow + 4, 45, lines[3]);
    endPrintout();
}

// The relation of the deceased to the client, with the genitive ending.
std::string relation() {
    PrivateFrame frame;
    Value word;
    if (Functions::exists("Verwum")) word = Functions::call("Verwum", {caseField("ANSP_BEZ")});
    const std::string ending = masks::textArg(vars::get("cDDD6"));
    const std::string pronoun = trimmed(caseField("ANREDE")).starts_with("H") ? "meines " : "meiner ";
    return pronoun + masks::textArg(word) + ending;
}

void longPowerOfAttorney() {
    rdd::WorkArea& a = selected();
    druckerAnW();
    sage(10, 6, fieldIn(a, "NAME1"));
    sage(11, 6, fieldIn(a, "NAME2"));
    sage(12, 6, fieldIn(a, "STRASSE"));
    sage(14, 6, fieldIn(a, "PLZ_ORT"));
    sage(22, 52, caseField("GESTORBEN"));
    sage(29, 23, Value(relation()));
    sage(31, 23, Value(trimmed(caseField("ANREDE")) + " " + trimmed(caseField("VORNAME")) + " " +
                       trimmed(caseField("NAME"))));
    sage(33, 16, caseField("GEB_DATUM"));
    sage(33, 48, caseField("GEBIN"));
    sage(35, 16, caseField("GESTORBEN"));
    sage(35, 48, caseField("GESTIN"));
    const Value cause = caseField("TODESURS");
    const std::string c = cause.isChar() ? cause.str() : std::string();
    if (c.substr(0, 5).find_first_not_of(' ') != std::string::npos) sage(37, 6, Value("Todesursache: " + c));
    sage(41, 6, Value(trimmed(fieldIn(a, "NAME1"))));
    sage(42, 6, Value(trimmed(fieldIn(a, "NAME2"))));
    sage(51, 11, Value(trimmed(caseField("ANSP_BEZ"))));
}

void shortPowerOfAttorney() {
    rdd::workspace().select(kCases);
    druckerAnW();
    sage(19, 30, Value(trimmed(caseField("VORNAME")) + " " + trimmed(caseField("NAME"))));
    sage(21, 30, Value(trimmed(caseField("STRASSE")) + ", " + trimmed(caseField("PLZ_ORT"))));
    sage(27, 12, Value::date(today()));
}

}  // namespace

bool VERSDRUCKA(const std::string& cAuf, const Value& oDlg1) {
    rdd::Workspace& ws = rdd::workspace();
    const int copyArea = ws.findAlias(masks::textArg(vars::get("cVerstemp")));
    rdd::WorkArea& sel = selected();
    const uint32_t rec = sel.recNo();
    if (!sel.bof()) sel.goTop();
    const double order = val(cAuf);
    rdd::WorkArea& copy = ws.area(kWorkCopyArea);
    auto entryOfOrder = [&] {
        const Value nr = fieldIn(copy, "AUFTRNR");
        return copy.used() && !copy.eof() && nr.isNum() && nr.n() == order;
    };
    // A row without addressee (a code typed alone, a removed entry) gets no form.
    while (entryOfOrder() && !sel.eof()) {
        if (hasAddressee(kWorkCopyArea)) Functions::call("BlattDRG", {Value("Bl_v"), Value(), oDlg1});
        sel.skip(1);
    }
    sel.goTo(rec);
    if (copyArea > 0) ws.select(copyArea);
    return true;
}

void KuvertKlein() { envelope(13); }

void KuvertGross() { envelope(21); }

void Vollmacht() {
    if (!printLayerReady()) return;
    rdd::Workspace& ws = rdd::workspace();
    const int remembered = ws.currentArea();
    if (macro::appName().starts_with("KAVELX.EXE")) longPowerOfAttorney();
    else shortPowerOfAttorney();
    endPrintout();
    ws.select(remembered);
}

}  // namespace zev
