// How the expression evaluator reaches the tables without knowing the table engine: the
// engine installs an implementation at start (until then no table is open anywhere).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rt/value.h"

namespace zev {

// Where a bare name of an expression was last found: `opening` names the table's opening in
// the area that was current (0: not looked up yet), `pos` the field there (0: no field of
// it). An expression keeps one per name, so evaluating it again on the same table skips the
// name lookup.
struct FieldSlot {
    uint64_t opening = 0;
    int pos = 0;
};

class TableHooks {
public:
    virtual ~TableHooks() = default;
    // Current work area number (0 = none selected yet) and selection by number.
    virtual int currentArea() { return 0; }
    virtual void selectArea(int area) {}
    // Area number of an alias text ("BEST", "sv") or a number value / number text ("12");
    // 0 when no such area is open.
    virtual int areaOf(const Value& aliasOrNumber) { return 0; }
    // Field of the current area by name: false when the area has no such field (or no table).
    virtual bool fieldGet(std::string_view name, Value& out) { return false; }
    // The same, remembering the lookup in `slot` (`name` must stay the same for a slot).
    virtual bool fieldGet(std::string_view name, Value& out, FieldSlot& slot) { return fieldGet(name, out); }
    // Writes the field of the current area; false when there is no such field.
    virtual bool fieldPut(std::string_view name, const Value& v) { return false; }
    // Field type letter (C N D L M) of the current area's field, 0 when no such field.
    virtual char fieldType(std::string_view name) { return 0; }
};

TableHooks& tableHooks();
// Installs the engine's hooks (nullptr restores the empty default).
void setTableHooks(TableHooks* hooks);

// Runs f with `area` selected and selects the previous area again afterwards, also when
// f throws. Used for `alias->field` and `alias->(expr)`.
template <class F>
auto inArea(int area, F&& f) -> decltype(f()) {
    TableHooks& h = tableHooks();
    int old = h.currentArea();
    struct Restore {
        TableHooks& h;
        int old;
        ~Restore() { h.selectArea(old); }
    } restore{h, old};
    h.selectArea(area);
    return f();
}

}  // namespace zev
