#include "admin/row_rewrite.h"

#include <filesystem>
#include <vector>

#include "admin/table_access.h"
#include "platform/base/cp850.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/dialogs.h"
#include "start/all_or_nothing.h"
#include "start/table_routines.h"

namespace zev::admin {

using namespace zev::literals;

namespace {

std::vector<Value> rowImage(const rdd::WorkArea& a) {
    std::vector<Value> row;
    const int n = a.fieldCount();
    row.reserve(n);
    for (int i = 1; i <= n; ++i) row.push_back(a.fieldGet(i));
    return row;
}

}  // namespace

// What the clerk is told when a rewrite of this table was undone after a crash.
std::string rewriteName(rdd::WorkArea& a) {
    std::string name = a.table() ? std::filesystem::path(a.table()->path()).stem().string() : a.alias();
    if (rdd::sameNameIgnoringCase(name, "BL_DIR")) return "Formularverzeichnis";
    return "Zeilen der Tabelle " + name;
}

bool FESatzEinfg(bool lDel) {
    rdd::WorkArea& a = rdd::workspace().current();
    if (!a.used()) return true;
    if (a.shared()) {
        xbp::MsgBox("Zeilen einfügen oder löschen geht nur bei exklusiv geöffneter Tabelle."_cp);
        return true;
    }
    const uint32_t rec = a.recNo();
    const bool withPos = hasField(a, "FIELD_POS");
    const double newPos = withPos ? fieldNumber(a, "FIELD_POS") - 1 : 0;
    {
        SuspendNotifications quiet(a);
        // The rows are rewritten in place under the journal, so a crash leaves the table as
        // before or as after, never emptied; the pack drops the surplus records.
        start::saveAllOrNothing(rewriteName(a), [&] {
            Satzappend();
            const std::vector<Value> blank = rowImage(a);
            // Physical order whatever order or filter is active, so every record is taken once.
            std::vector<std::vector<Value>> rows;
            const uint32_t last = a.lastRec();
            rows.reserve(last + 1);
            for (uint32_t r = 1; r <= last; ++r) {
                a.goTo(r);
                if (a.deleted()) continue;
                if (r == rec) {
                    if (lDel) continue;
                    rows.push_back(blank);
                }
                rows.push_back(rowImage(a));
            }
            start::rewriteRecords(a, rows);
            a.goTo(rec);
            if (!lDel && withPos && isEmptyValue(a.fieldGet(a.fieldPos("FIELD_POS"))))
                a.fieldPut(a.fieldPos("FIELD_POS"), Value(newPos));
            a.pack();
        });
        a.goTo(rec);
    }
    a.skip(0);
    return true;
}

bool FVSatzEinfg(bool lDel) { return FESatzEinfg(lDel); }

Value FESatzLese() {
    rdd::WorkArea& a = rdd::workspace().current();
    return Value::array(a.used() ? rowImage(a) : std::vector<Value>{});
}

Value FVSatzLese() { return FESatzLese(); }

}  // namespace zev::admin
