// The order line lookup of the batch entry.
#include "editctl/xbpget.h"
#include "invoicing/batch_entry.h"
#include "invoicing/common.h"
#include "masks/pick_list.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "start/table_routines.h"

namespace zev::invoicing {

using namespace zev::xbp;

bool StapAufSuch(const std::string& cAuf, const Value& oDlg1) {
    const double nV = scaleFactor();
    AreaBack back{selectArea(kLines)};
    rdd::WorkArea& lines = area(kLines);
    lines.goTop();
    seekOrderNumber(lines, Value(cAuf));
    masks::PickList list;
    list.title = "Aufstellung zu " + cAuf;
    list.width = scaled(740, nV);
    list.height = scaled(460, nV);
    list.background = 13;
    list.browseWidthPercent = 95;
    list.columns = {{"AUFTRNR", 5, "Auftrag"},
                    {"ZUGR_Z_ST", 5, "Art-Nr."},
                    {varText("bezeichZ1"), static_cast<int>(varNum("nBezWb1")), "Leistung (Zeile1)"}};
    if (varNum("nBezZeil") == 2)
        list.columns.push_back({varText("bezeichZ2"), static_cast<int>(varNum("nBezWb2")), "Leistung (Zeile2)"});
    list.columns.push_back({varText("b_g"), 6, "Betrag/" + varText("w_g")});
    list.columns.push_back({"KENNZ", 0, "K", true});
    const bool taken = masks::runPickList(oDlg1, list);
    if (taken) {
        const double order = lines.eof() ? 0 : fieldNum(lines, "auftrnr");
        rdd::WorkArea& batch = area(kBatchCopy);
        if (fieldNum(batch, "auftrnr") == 0) setField(batch, "auftrnr", Value(order));
        Value field = vars::get("oSle");
        if (auto sle = field.isObject() ? std::dynamic_pointer_cast<XbpSLE>(field.obj()) : nullptr)
            sle->setData(Value(strNum(order, 6, 0)));
    }
    return true;
}

}  // namespace zev::invoicing
