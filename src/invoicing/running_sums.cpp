#include "invoicing/running_sums.h"

#include "editctl/xbpget.h"
#include "invoicing/common.h"
#include "platform/rt/vars.h"
#include "start/table_routines.h"

namespace zev::invoicing {

namespace {

constexpr const char* kSumNames[] = {"nSumme0", "nSumme1", "nSumme2", "nSumme3"};
constexpr const char* kFieldNames[] = {"oSle0", "oSle1", "oSle2", "oSle3"};

void addTo(int i, double delta) { vars::assign(kSumNames[i], Value(round2(varNum(kSumNames[i]) + delta))); }

void show(const char* fieldVar, const char* sumVar) {
    Value f = vars::get(fieldVar);
    if (!f.isObject()) return;
    if (auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(f.obj())) sle->setData(Value(sumText(varNum(sumVar))));
}

// The count of the current line and the sums it belongs to; sign -1 takes it out.
void book(int nA, int sign, bool showEach) {
    rdd::WorkArea& a = area(nA);
    const double factor = varNum("nH") == 0 ? 1.0 : fieldNum(a, "menge");
    const double count = round2(lineAmount(a) * factor) * sign;
    const std::string rn = fieldText(a, "rn");
    const std::string kennz = fieldText(a, "kennz");
    bool hit[4] = {rn == " " || rn == "0" || rn.empty(), kennz == "1", kennz == "2", textValue(rn) > 0};
    for (int i = 0; i < 4; ++i) {
        if (!hit[i]) continue;
        addTo(i, count);
        if (showEach) show(kFieldNames[i], kSumNames[i]);
    }
}

void setTotal() { vars::assign("nSumme", Value(round2(varNum("nSumme0") + varNum("nSumme3")))); }

}  // namespace

std::string sumText(double v) { return strNum(v, 8, 2); }

// The sums the line leaves are shown at once: after a change of kind or invoice the line is
// added to other sums, and R3TSummenNach shows only those.
void R3TSummenVor(int nA) { book(nA, -1, true); }

void R3TSummenNach(int nA, bool showTotal) {
    book(nA, 1, true);
    if (!showTotal) return;
    setTotal();
    show("oSle", "nSumme");
}

void recomputeSums(int nA) {
    for (const char* n : kSumNames) vars::assign(n, Value(0));
    rdd::WorkArea& a = area(nA);
    const uint32_t rec = a.recNo();
    for (a.goTop(); !a.eof(); a.skip(1)) book(nA, 1, false);
    a.goTo(rec);
    setTotal();
}

void showAllSums() {
    for (int i = 0; i < 4; ++i) show(kFieldNames[i], kSumNames[i]);
    show("oSle", "nSumme");
}

bool sumsOverLimit() {
    for (const char* n : {"nSumme0", "nSumme1", "nSumme2", "nSumme3", "nSumme"})
        if (cents(varNum(n)) > 9999999) return true;
    return false;
}

bool Rechbetr(int nt, const Value& nGS, const Value& oDlg1) {
    if (!nGS.isNum()) return true;
    AreaBack back{selectArea(kCases)};
    rdd::WorkArea& best = area(kCases);
    const double total = nGS.n();
    for (int i = 0; i < 4; ++i) {
        const std::string name = varText(("r_b_" + std::to_string(i)).c_str());
        const std::string twin = varText(("r_b_" + std::to_string(i) + "h").c_str());
        if (nt != i || cents(fieldNum(best, name)) == cents(total)) continue;
        Satzsp(oDlg1);
        setField(best, name, Value(total));
        setField(best, twin, Value(twinOf(total)));
        best.unlock();
    }
    Satzsp(oDlg1);
    double sum = 0, sumTwin = 0;
    for (int i = 0; i < 4; ++i) {
        sum += fieldNum(best, varText(("r_b_" + std::to_string(i)).c_str()));
        sumTwin += fieldNum(best, varText(("r_b_" + std::to_string(i) + "h").c_str()));
    }
    setField(best, varText("r_s"), Value(round2(sum)));
    setField(best, varText("r_sh"), Value(round2(sumTwin)));
    setField(best, varText("t_l"), Value(round2(sum - fieldNum(best, varText("v_m")))));
    setField(best, varText("t_lh"), Value(round2(sumTwin - fieldNum(best, varText("v_mh")))));
    best.unlock();
    return true;
}

}  // namespace zev::invoicing
