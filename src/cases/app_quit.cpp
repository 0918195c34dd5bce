#include "cases/app_quit.h"

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace cases {

std::string currentOrderText() {
    rdd::WorkArea& best = rdd::workspace().area(1);
    double n = 0;
    if (best.used()) {
        Value v = best.fieldGet(best.fieldPos("AUFTRNR"));
        n = v.isNum() ? v.n() : 0;
    }
    return strN(n, 6, 0);
}

void storeLastOrder() {
    const std::string order = currentOrderText();
    vars::assign("cPubAuf", Value(order));
    rdd::Workspace& ws = rdd::workspace();
    ws.select(20);
    // Shared in a network installation, where another workstation may have the settings
    // open (its settings screen): the record is then written under its lock.
    DBaufmachen("mwstdat", "", "S");
    rdd::WorkArea& settings = ws.current();
    if (int pos = settings.fieldPos("PUBAUF"); pos > 0 && !settings.eof()) {
        if (settings.shared()) Satzsp();
        settings.fieldPut(pos, Value(order));
        settings.commit();
    }
    settings.close();
}

}  // namespace cases

int AppQuit(const Value& oDlg1) {
    int answer = xbp::ConfirmBox(xbp::partOf(vars::get("oCB")), "Bestätigen mit J?"_cp,
                                 "Programm sofort beenden.", xbp::XBPMB_YESNOCANCEL, xbp::XBPMB_QUESTION);
    if (answer != xbp::XBPMB_RET_YES) return answer == xbp::XBPMB_RET_NO ? answer : xbp::XBPMB_RET_CANCEL;
    // What the user typed into the field that still has the focus (the notes, for example)
    // is stored before the program ends.
    Value window = vars::get("oBestMaske");
    if (window.isObject() && window.obj()->hasMethod("writeData")) window.obj()->send("writeData");
    cases::storeLastOrder();
    rdd::workspace().commitAll();
    rdd::workspace().closeAll();
    throw QuitProgram(0);
}

}  // namespace zev
