#include "insurance/versff.h"
#include "insurance/vers_rows.h"
#include "insurance/work_copy.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"

namespace zev {

using namespace zev::insurance;
using namespace zev::literals;

namespace {

rdd::WorkArea& copy() { return rdd::workspace().area(kWorkCopyArea); }

void put(const std::string& name, const Value& v) {
    const int pos = copy().fieldPos(masks::rtrim(name));
    if (pos > 0) copy().fieldPut(pos, v);
}

std::string var(const char* name) { return masks::textArg(vars::get(name)); }

}  // namespace

bool VersNeu(const Value& oDlg1) {
    rdd::WorkArea& cur = rdd::workspace().current();
    cur.notifier().suspend();
    rdd::WorkArea& c = copy();
    c.goTop();
    while (!c.eof() && !isEmptyRow(kWorkCopyArea)) c.skip(1);
    if (c.eof()) c.append();
    put("AUFTRNR", Value(currentOrder()));
    cur.notifier().resume();
    cur.skip(0);
    xbp::XbpPtr da = xbp::partOf(oDlg1);
    xbp::XbpPtr window = da ? da->parent() : nullptr;
    if (!window) window = da;
    if (window)
        if (xbp::XbpPtr code = window->childFromName(Value(c.fieldPos("VERSKZ")))) xbp::SetAppFocus(code);
    vars::assign("oFocSle", xbp::focusPart() ? Value(ObjectPtr(xbp::focusPart())) : Value());
    return true;
}

bool VersEntf(const Value& oDlg1) {
    const int answer = xbp::ConfirmBox(xbp::partOf(oDlg1), "Soll der Vers-Eintrag gelöscht werden?"_cp,
                                       "Versicherung löschen"_cp, xbp::XBPMB_YESNO, xbp::XBPMB_QUESTION);
    if (answer != xbp::XBPMB_RET_YES) return false;
    rdd::WorkArea& c = copy();
    const int paidPos = c.fieldPos(masks::rtrim(var("b_b_g")));
    const double paid = paidPos > 0 && c.fieldGet(paidPos).isNum() ? c.fieldGet(paidPos).n() : 0;
    const double sum = masks::numArg(vars::get("nVSum")) - paid;
    vars::assign("nVSum", Value(sum));
    const bool kaldrex = macro::appName().starts_with("KALDREX.EXE");
    put("ERF_DATUM", Value::date(today()));
    put("VERSKZ", Value("----"));
    put("BB", Value("*"));
    for (const char* f : {"NAME1", "NAME2", "STRASSE", "PLZ_ORT"}) put(f, Value("***gelöscht***"_cp));
    put(var("b_b_g"), Value(0.0));
    if (!kaldrex) put(var("b_b_gh"), Value(0.0));
    put(var("p_b_g"), Value(0.0));
    if (!kaldrex) put(var("p_b_gh"), Value(0.0));
    c.commit();
    showSum(vars::get("oSle1"), sum);
    c.skip(0);
    return true;
}

}  // namespace zev
