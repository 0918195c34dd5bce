#include "insurance/vers_eingabe.h"

#include <exception>

#include "insurance/mask_contract.h"
#include "insurance/vers_screen.h"
#include "insurance/versff.h"
#include "insurance/work_copy.h"
#include "masks/value_util.h"
#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"

namespace zev {

using namespace zev::insurance;

namespace {

// Declared for the routines and button programs the screen calls.
void declareScreenVariables(PrivateFrame& f) {
    for (const char* n : {"oCB", "oVEDA", "oEdit", "oSle1", "oSle0", "oSle", "cIK"}) f.declare(n);
    f.declare("nVSum", Value(0.0));
    f.declare("cVerstemp", Value(""));
}

// Whatever way the routine ends: the notifications of the case window's area run again and
// the work copy is closed and erased.
struct RunGuard {
    int oldArea;
    xbp::XbpPtr focus;
    std::string file;
    ~RunGuard() {
        rdd::Workspace& ws = rdd::workspace();
        // A save left by an error keeps its copy: the next start erases it.
        if (!file.empty() && std::uncaught_exceptions() == 0) {
            if (ws.area(kWorkCopyArea).used()) ws.area(kWorkCopyArea).close();
            macro::eraseWorkingFile(rdd::withDefaultExtension(file, ".dbf"), rdd::eraseIfNotHeld);
        }
        ws.select(oldArea);
        ws.area(1).notifier().reset();
        if (focus && !focus->isDestroyed()) xbp::SetAppFocus(focus);
    }
};

// The copy filled up with empty rows as far as they can be written.
void fillUp(const Value& oDlg1) {
    try {
        fillUpWorkCopy();
    } catch (const RtError& e) {
        if (!toldWriteFailure(e, oDlg1)) throw;
    }
}

}  // namespace

void VersEingabe(const std::string& cAuf, const Value& oDlg1) {
    rdd::Workspace& ws = rdd::workspace();
    // The entries edited are those of the case the case window shows.
    if (currentOrder() == 0 || val(cAuf) != currentOrder()) return;
    if (!checkMask("s_vv")) return;
    RunGuard guard{ws.currentArea(), xbp::focusPart(), {}};
    const double nV = xbp::desktopSize().w / 800.0;
    PrivateFrame frame;
    declareScreenVariables(frame);
    ws.area(1).notifier().suspend();

    const std::string alias = workCopyAlias();
    const std::string file = masks::textArg(vars::get("cDatver")) + alias;
    vars::assign("cVerstemp", Value(alias));
    if (!takeWorkCopyLock(file, oDlg1)) return;
    guard.file = file;

    // A copy that cannot be made (disk full, a disk or network error) is told and the screen
    // stays closed; empty rows that cannot be added are told, and the screen opens with fewer.
    std::vector<uint32_t> aV;
    try {
        aV = loadWorkCopy(cAuf);
    } catch (const RtError& e) {
        if (!toldWriteFailure(e, oDlg1)) throw;
        return;
    }
    fillUp(oDlg1);
    vars::assign("nVSum", Value(paidSum(kWorkCopyArea)));
    ws.area(kWorkCopyArea).goTop();

    bool lFlucht = runVersScreen(cAuf, oDlg1, nV);
    ws.select(kWorkCopyArea);
    // A save that failed changed nothing: the screen opens again on the kept entries. A copy
    // taken by another workstation stores nothing and the screen closes.
    while (!lFlucht && workCopyStillHeld(oDlg1) && !saveWorkCopy(cAuf, aV, oDlg1)) {
        fillUp(oDlg1);
        vars::assign("nVSum", Value(paidSum(kWorkCopyArea)));
        ws.area(kWorkCopyArea).goTop();
        lFlucht = runVersScreen(cAuf, oDlg1, nV);
        ws.select(kWorkCopyArea);
    }
}

}  // namespace zev
