#include "cases/navigation.h"

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "start/all_or_nothing.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace cases {

namespace {

constexpr int kCases = 1;

rdd::WorkArea& current() { return rdd::workspace().current(); }

double orderNumber(rdd::WorkArea& a) {
    Value v = a.fieldGet(a.fieldPos("AUFTRNR"));
    return v.isNum() ? v.n() : 0;
}

// Before a move of the case table: a case left without an order number is removed, and the
// lock of the case being left is released.
void cleanUp(int nA) {
    rdd::WorkArea& cur = current();
    if (cur.used() && !cur.eof() && cur.fieldPos("AUFTRNR") > 0 && orderNumber(cur) == 0) Satzdelete();
    rdd::WorkArea& a = rdd::workspace().area(nA);
    if (a.used()) a.unlockRecord(a.recNo());
}

// A move of work area nA: for the case table with clean-up and renewed buffer.
template <class Move>
bool navigate(int nA, Move move) {
    rdd::WorkArea& a = rdd::workspace().area(nA);
    if (nA == kCases) cleanUp(nA);
    move(a);
    if (nA == kCases) renewCaseBuffer();
    return true;
}

// Moves one step and, when that runs off the table, back onto the edge record so that the
// windows read it once more.
void stepStaying(rdd::WorkArea& a, bool forward) {
    if (forward ? a.eof() : a.bof()) return;
    a.skip(forward ? 1 : -1);
    if (!(forward ? a.eof() : a.bof())) return;
    a.notifier().suspend();
    a.skip(forward ? -1 : 1);
    a.notifier().reset();
    if (forward) a.goBottom();
    else a.goTop();
}

void deleteRows(int n, double nAuf) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(n);
    rdd::WorkArea& a = ws.current();
    seekOrderNumber(a, Value(strN(nAuf, 6, 0)));
    while (!a.eof() && orderNumber(a) == nAuf) {
        Satzdelete();
        a.skip(1);
    }
    a.unlock();
}

}  // namespace

bool deleteWholeCase(double nAuf, const Value& owner) {
    rdd::Workspace& ws = rdd::workspace();
    const bool deleted = start::saveAllOrNothing(start::saveOfOrder("Löschen von Auftrag"_cp, nAuf), [&] {
        deleteRows(2, nAuf);
        deleteRows(3, nAuf);
        ws.select(kCases);
        Satzdelete();
    }, owner);
    ws.select(kCases);
    return deleted;
}

void renewCaseBuffer() {
    Value w = vars::get("oBestMaske");
    if (w.isObject() && w.obj()->hasMember("aData1")) w.obj()->set("aData1", SatzGetBest());
}

std::string deleteTitle(double nAuf) { return "Gesamt-Auftrag Nr. " + strN(nAuf, 6, 0) + " löschen?"_cp; }

}  // namespace cases

bool ZumAnfang(int nA) {
    return cases::navigate(nA, [nA](rdd::WorkArea& a) {
        a.goTop();
        if (nA != cases::kCases) a.skip(0);
    });
}

bool ZumEnde(int nA) {
    return cases::navigate(nA, [nA](rdd::WorkArea& a) {
        a.goBottom();
        if (nA != cases::kCases) a.skip(0);
    });
}

bool Zurueck(int nA) {
    return cases::navigate(nA, [nA](rdd::WorkArea& a) {
        if (nA == cases::kCases) cases::stepStaying(a, false);
        else a.skip(-1);
    });
}

bool Vorwaerts(int nA) {
    if (nA == cases::kCases) return cases::navigate(nA, [nA](rdd::WorkArea&) { VorSkip(nA); });
    rdd::workspace().area(nA).skip(1);
    return true;
}

bool VorSkip(int nA) {
    cases::stepStaying(rdd::workspace().area(nA), true);
    return true;
}

void Loeschen(const Value& oDlg1, double nAuf) {
    int answer = xbp::ConfirmBox(xbp::partOf(oDlg1), "Abbrechen mit <NEIN>", cases::deleteTitle(nAuf),
                                 xbp::XBPMB_YESNO, xbp::XBPMB_WARNING | xbp::XBPMB_DEFBUTTON2);
    if (answer != xbp::XBPMB_RET_YES) return;
    if (!cases::deleteWholeCase(nAuf, oDlg1)) return;
    rdd::WorkArea& best = rdd::workspace().area(cases::kCases);
    // The deleted case is hidden: show the next case, or the previous one at the end.
    best.skip(1);
    if (best.eof()) best.goBottom();
    best.unlock();
}

Value SatzGetBest() {
    rdd::WorkArea& a = cases::current();
    std::vector<Value> items(static_cast<size_t>(a.used() ? a.fieldCount() : 0));
    return Value::array(std::move(items));
}

bool BestGeaendert() { return true; }

Value SatzPutBest(const Value& aData) { return aData; }

Value SatzGet() {
    Value buf = SatzGetBest();
    rdd::WorkArea& best = rdd::workspace().area(cases::kCases);
    if (buf.size() > 0 && best.used()) buf.arr()->items[0] = best.fieldGet(best.fieldPos("AUFTRNR"));
    return buf;
}

Value SatzDiff() { return SatzGet(); }

bool SatzPut() { return true; }

bool Trckng() { return true; }

}  // namespace zev
