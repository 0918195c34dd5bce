#include "sheets/area_eval.h"

#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

Value evalInArea(const std::string& bereich, const std::string& expr) {
    const std::string areaText = trimBoth(bereich);
    if (areaText.empty()) return evalSheetExpr(expr);
    rdd::Workspace& ws = rdd::workspace();
    // An alias names its area as it stands ("best"), as in (&cB)->...; else the expression's
    // value (a number, or a text holding a number or an alias) does.
    const int alias = isPlainName(areaText) ? ws.findAlias(areaText) : 0;
    const int area = alias ? alias : ws.areaOf(evalSheetExpr(areaText));
    if (area == 0) return evalSheetExpr("(" + areaText + ")->(" + expr + ")");  // reports the bad area
    struct Restore {
        int area;
        ~Restore() { rdd::workspace().select(area); }
    } restore{ws.currentArea()};
    ws.select(area);
    return evalSheetExpr(expr);
}

}  // namespace zev::sheets
