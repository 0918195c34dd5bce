#include "sheets/list_sections.h"

#include "platform/base/numbers.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "sheets/group_rows.h"
#include "sheets/line_groups.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

namespace {

// The filter: the text in `cFilter`, read at each evaluation; an empty text passes.
Value conditionBlock() {
    return makeBlock([](Args&) {
        Value text = vars::get("cFilter");
        if (!text.isChar() || trimBoth(text.str()).empty()) return Value(true);
        Value r = evalSheetExpr(text.str());
        return Value(r.isLogical() && r.l());
    });
}

// Puts back the area's earlier filter (from its text) and record.
class FilterRestore {
public:
    explicit FilterRestore(rdd::WorkArea& a) : area_(a), text_(a.filterText()), recno_(a.recNo()) {}
    ~FilterRestore() {
        try {
            if (text_.empty()) area_.clearFilter();
            else area_.setFilter(Value(macro::compileBlock(text_)), text_);
            area_.goTo(recno_);
        } catch (...) {
        }
    }

private:
    rdd::WorkArea& area_;
    std::string text_;
    uint32_t recno_;
};

}  // namespace

Value RepDruck2G(SheetCanvas& c, const Value& aRep, const std::string& cNa, const std::string& cArea,
                 const std::string& cBedingung, const Value& aBlatt) {
    rdd::Workspace& ws = rdd::workspace();
    const int selected = ws.currentArea();
    PrivateFrame frame;
    frame.declare("cFilter", Value(cBedingung));
    vars::assign("nMSum", Value(0));
    const size_t n = aRep.isArray() ? aRep.size() : 0;
    std::vector<Value> sums(n, Value(0));
    vars::assign("cAuf", Value(currentOrderText()));
    const int areaNo = groupArea(cArea);
    if (areaNo == 0) return Value::array(std::move(sums));
    ws.select(areaNo);
    rdd::WorkArea& a = ws.current();
    {
        FilterRestore restore(a);
        a.setFilter(conditionBlock(), cBedingung);
        for (a.goTop(); !a.eof(); a.skip(1)) {
            for (size_t k = 0; k < n; ++k) {
                const Value& row = aRep.arr()->items[k];
                vars::assign("aBlattZ", row);
                Value value = templateValue(row, c.convertsToAnsi());
                placeTemplateRow(c, row, value);
                noteLineRow(c.row);
                if (pageFull(rowStr(row, kNa), c.row)) continueOnNewPage(c, aBlatt);
                bool date = false;
                double added = drawTemplateValue(c, row, value, &date);
                if (value.isChar()) added = val(value.str());
                if (date) sums[k] = Value("D");
                else if (added != 0 && sums[k].isNum()) sums[k] = Value(sums[k].n() + added);
            }
            ws.select(areaNo);
        }
    }
    ws.select(selected);
    return Value::array(std::move(sums));
}

}  // namespace zev::sheets
