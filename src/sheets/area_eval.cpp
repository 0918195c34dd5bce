#include "sheets/area_eval.h"

#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

Value evalInArea(const std::string& bereich, const std::string& expr) {
    const std::string areaText = trimBoth(bereich);
    if (areaText.empty()) return evalSheetExpr(expr);
    rdd::Workspace& ws = rdd::workspace();
    const int area = ws.areaOf(evalSheetExpr(areaText));
    if (area == 0) return evalSheetExpr("(" + areaText + ")->(" + expr + ")");  // reports the bad area
    struct Restore {
        int area;
        ~Restore() { rdd::workspace().select(area); }
    } restore{ws.currentArea()};
    ws.select(area);
    return evalSheetExpr(expr);
}

}  // namespace zev::sheets
