#include "editctl/field_write_lock.h"

#include <algorithm>

#include "platform/rdd/workspace.h"
#include "platform/rt/hooks.h"
#include "platform/rt/vars.h"
#include "start/table_routines.h"

namespace zev::editctl {

bool networkInstallation() {
    const Value cLon = vars::get("cLon");
    return cLon.isChar() && !cLon.str().empty() && cLon.str()[0] == 'N';
}

Value selectedWorkArea() {
    const int area = tableHooks().currentArea();
    return area > 0 ? Value(area) : Value();
}

FieldWriteLock::FieldWriteLock(const Value& workArea) {
    rdd::Workspace& ws = rdd::workspace();
    area_ = workArea.isNum() ? static_cast<int>(workArea.n()) : ws.currentArea();
    if (area_ < 1 || area_ > rdd::Workspace::kAreas) {
        area_ = 0;
        return;
    }
    rdd::WorkArea& wa = ws.area(area_);
    if (!networkInstallation() || !wa.used()) return;
    recno_ = wa.recNo();
    const auto locks = wa.lockList();
    const bool fileLocked = wa.holdsLock() && locks.empty();
    if (fileLocked || std::find(locks.begin(), locks.end(), recno_) != locks.end()) return;
    // Satzsp locks the current record of the selected area: select the field's area for it.
    const int selected = ws.currentArea();
    struct Reselect {
        rdd::Workspace& ws;
        int area;
        ~Reselect() { ws.select(area); }
    } reselect{ws, selected};
    ws.select(area_);
    Satzsp(vars::get("oCB"));
    took_ = true;
}

void FieldWriteLock::done() {
    if (area_ == 0) return;
    rdd::WorkArea& wa = rdd::workspace().area(area_);
    if (wa.used()) wa.syncWritten();
}

FieldWriteLock::~FieldWriteLock() {
    if (!took_) return;
    rdd::WorkArea& wa = rdd::workspace().area(area_);
    if (wa.used()) wa.unlockRecord(recno_);
}

}  // namespace zev::editctl
