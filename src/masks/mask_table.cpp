#include "masks/mask_table.h"

#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"

namespace zev::masks {

using namespace zev::literals;

MaskTable::MaskTable(const std::string& file, const std::string& alias) {
    rdd::Workspace& ws = rdd::workspace();
    if (!ws.use(true, file, alias))
        throwError(EG_OPEN, 1, "Maskentabelle kann nicht geöffnet werden"_cp, "DialogFF", {Value(file)}, file);
    area_ = ws.currentArea();
    ws.current().notifier().suspend();
}

MaskTable::~MaskTable() {
    rdd::WorkArea& wa = rdd::workspace().area(area_);
    wa.notifier().resume();
    wa.close();
}

std::vector<RowRef> MaskTable::rows() {
    rdd::workspace().select(area_);
    rdd::WorkArea& wa = rdd::workspace().current();
    const int pos = wa.fieldPos("FIELD_POS");
    std::vector<RowRef> out;
    out.reserve(wa.lastRec());
    for (wa.goTop(); !wa.eof(); wa.skip(1))
        out.push_back({pos ? numArg(wa.fieldGet(pos)) : 0, static_cast<int>(wa.recNo())});
    return out;
}

void MaskTable::goTo(int recNo) {
    rdd::workspace().select(area_);
    rdd::workspace().current().goTo(static_cast<uint32_t>(recNo));
}

std::string resolveFieldName(const std::string& name) {
    if (!name.starts_with("&")) return name;
    PrivateFrame frame;
    const Value v = macro::eval(name.substr(1));
    return v.isChar() ? rtrim(v.str()) : std::string();
}

}  // namespace zev::masks
