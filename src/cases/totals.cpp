#include "cases/totals.h"

#include <array>

#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "start/table_routines.h"

namespace zev {

namespace cases {

constexpr int kCases = 1, kInsurance = 2, kInvoices = 3;

namespace {

std::string varText(const char* name) {
    Value v = vars::get(name);
    return v.isChar() ? v.str() : std::string();
}

double num(rdd::WorkArea& a, const std::string& field) {
    Value v = a.fieldGet(a.fieldPos(field));
    return v.isNum() ? v.n() : 0;
}

void put(rdd::WorkArea& a, const std::string& field, double v) {
    if (int pos = a.fieldPos(field); pos > 0) a.fieldPut(pos, Value(roundHalfAway(v, 2)));
}

double orderOf(rdd::WorkArea& a) { return num(a, "AUFTRNR"); }

bool seekCase(rdd::WorkArea& cases, double order) {
    return seekOrderNumber(cases, Value(strN(order, 6, 0)));
}

// Walks a table in index order and hands each group of one order to `close` once the first
// record of the next group (or the end) is reached; `add` sees every record.
template <class Add, class Close>
void walkGroups(rdd::WorkArea& a, Add add, Close close) {
    a.goTop();
    double group = orderOf(a);
    while (!a.eof()) {
        add();
        a.skip(1);
        double now = orderOf(a);  // 0 at the end of the table
        if (now != group) {
            close(group);
            group = now;
        }
    }
}

}  // namespace

TotalFields leadingTotalFields() {
    TotalFields f;
    f.paid = varText("b_b_g");
    f.lineAmount = varText("b_g");
    f.insurance = varText("v_m");
    const char* names[4] = {"r_b_0", "r_b_1", "r_b_2", "r_b_3"};
    for (int i = 0; i < 4; ++i) f.invoice[i] = varText(names[i]);
    f.invoiceSum = varText("r_s");
    f.balance = varText("t_l");
    return f;
}

int invoiceSlot(const std::string& rn) {
    // Lines of the main invoice written by the batch entry carry "0"; they count as " ".
    if (rn == " " || rn == "0") return 0;
    if (rn == "1" || rn == "2" || rn == "3") return rn[0] - '0';
    return -1;
}

void sumInsurance(rdd::WorkArea& vv, rdd::WorkArea& cases, const TotalFields& f) {
    double sum = 0;
    walkGroups(vv, [&] { sum += num(vv, f.paid); },
               [&](double order) {
                   if (seekCase(cases, order)) put(cases, f.insurance, sum);
                   sum = 0;
               });
}

void sumInvoices(rdd::WorkArea& auftr, rdd::WorkArea& cases, const TotalFields& f) {
    std::array<double, 4> sums{};
    walkGroups(auftr,
               [&] {
                   Value rn = auftr.fieldGet(auftr.fieldPos("RN"));
                   int slot = invoiceSlot(rn.isChar() ? rn.str() : std::string());
                   if (slot >= 0) sums[slot] += num(auftr, f.lineAmount);
               },
               [&](double order) {
                   if (seekCase(cases, order)) {
                       double total = 0;
                       for (int i = 0; i < 4; ++i) {
                           put(cases, f.invoice[i], sums[i]);
                           total += roundHalfAway(sums[i], 2);
                       }
                       put(cases, f.invoiceSum, total);
                       put(cases, f.balance, num(cases, f.invoiceSum) - num(cases, f.insurance));
                   }
                   sums.fill(0);
               });
}

}  // namespace cases

namespace {

// Opens "best" in work area 1 with the given mode and index files (order 1 first).
rdd::WorkArea& reopenCases(const char* mode, std::initializer_list<const char*> indexes) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(cases::kCases);
    DBaufmachen("best", "", mode);
    rdd::WorkArea& best = ws.current();
    best.orderListClear();
    for (const char* ix : indexes) best.orderListAdd(ix);
    return best;
}

// Runs a pass over work area n with its notifications off; the record pointer goes back.
template <class Pass>
void passOver(int n, Pass pass) {
    rdd::WorkArea& a = rdd::workspace().area(n);
    const uint32_t rec = a.recNo();
    rdd::workspace().select(n);
    a.notifier().suspend();
    pass(a);
    a.goTo(rec);
    a.notifier().resume();
}

}  // namespace

void SummenSetzen() {
    rdd::Workspace& ws = rdd::workspace();
    const int oldArea = ws.currentArea();
    const uint32_t caseRec = ws.area(cases::kCases).recNo();
    const cases::TotalFields f = cases::leadingTotalFields();

    // Re-opening moves to the top: the windows over best must see none of these moves.
    rdd::Notifier& watchers = ws.area(cases::kCases).notifier();
    watchers.suspend();
    rdd::WorkArea& best = reopenCases("E", {"xauftrnr"});
    passOver(cases::kInsurance, [&](rdd::WorkArea& vv) { cases::sumInsurance(vv, best, f); });
    passOver(cases::kInvoices, [&](rdd::WorkArea& auftr) { cases::sumInvoices(auftr, best, f); });

    best.commit();
    reopenCases("S", {"xauftrnr", "xname", "xanspnam", "xstrasse"});
    best.goTo(caseRec);
    watchers.resume();
    ws.select(oldArea);
}

}  // namespace zev
