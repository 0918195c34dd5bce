#include "masks/data_links.h"

#include "platform/base/cp850.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/hooks.h"

namespace zev::masks {

namespace {
rdd::WorkArea* areaOf(int nA) {
    if (nA < 1 || nA > rdd::Workspace::kAreas) return nullptr;
    rdd::WorkArea& wa = rdd::workspace().area(nA);
    return wa.used() ? &wa : nullptr;
}
}  // namespace

Value fieldLink(int y, int nA, bool upperCase) {
    return makeBlock([y, nA, upperCase](Args& a) {
        return inArea(nA, [&]() -> Value {
            rdd::WorkArea& wa = rdd::workspace().current();
            if (a.count() == 0) return wa.fieldGet(y);
            Value v = a[0];
            if (upperCase && v.isChar()) v = Value(upper(v.str()));
            wa.fieldPut(y, v);
            return v;
        });
    });
}

Value arrayLink(const Value& array, int element) {
    return makeBlock([array, element](Args& a) -> Value {
        if (!array.isArray()) return {};
        auto& items = array.deref().arr()->items;
        if (element < 1 || static_cast<size_t>(element) > items.size()) return {};
        if (a.count() > 0) items[element - 1] = a[0];
        return items[element - 1];
    });
}

std::string fieldNameOf(int y, int nA) {
    rdd::WorkArea* wa = areaOf(nA);
    return wa && y >= 1 && y <= wa->fieldCount() ? wa->fieldName(y) : std::string();
}

int fieldPosOf(const std::string& name, int nA) {
    rdd::WorkArea* wa = areaOf(nA);
    return wa ? wa->fieldPos(name) : 0;
}

char fieldTypeOf(int y, int nA) {
    rdd::WorkArea* wa = areaOf(nA);
    if (!wa || y < 1 || y > wa->fieldCount()) return 0;
    const rdd::DbfField* f = wa->field(y);
    return f ? f->type : 0;
}

}  // namespace zev::masks
