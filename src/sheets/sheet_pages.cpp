#include "sheets/sheet_pages.h"

#include "platform/base/numbers.h"
#include "platform/gra/printer.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbppart.h"
#include "sheets/sheet_tables.h"
#include "sheets/text_placement.h"

namespace zev::sheets {

void endPage(SheetCanvas& c) {
    if (c.segmentMode()) {
        c.draw->segClose();
        if (c.segments.isArray()) c.segments.arr()->items.push_back(Value(c.segment));
        c.segment = c.draw->segOpen();
        return;
    }
    drawPageCountRow(c);
    if (auto printer = std::dynamic_pointer_cast<gra::XbpPrinter>(c.draw->device())) printer->newPage();
}

void changePage(SheetCanvas& c) {
    endPage(c);
    Value n = vars::get("nSeitNr");
    vars::assign("nSeitNr", Value((n.isNum() ? n.n() : 0) + 1));
}

void drawPageCountRow(SheetCanvas& c) {
    Value rec = vars::get("aSeitZ");
    if (!rec.isArray() || rec.size() < 4) return;
    Value pos = rec.at(2), text = rec.at(3), font = rec.at(4);
    if (!text.isChar() || !font.isNum() || font.n() <= 0 || !pos.isArray()) return;
    double col = c.col, row = c.row;
    c.col = pos.at(1).n();
    c.row = pos.at(2).n();
    FdrG(c, trimRight(text.str()), static_cast<int>(font.n()));
    c.col = col;
    c.row = row;
}

bool picturesAmounts() { return macro::appName() == "ZEV_RODOD.EXE"; }

std::string fixedAmount(double n) { return strN(roundHalfAway(n, 2), 8, 2); }

std::string amountText(const Value& n) {
    if (!picturesAmounts()) return fixedAmount(n.n());
    Args a{n, vars::get("cPicture")};
    Value t = Functions::call("Transform", a);
    return t.isChar() ? t.str() : fixedAmount(n.n());
}

int sheetConfirm(const std::string& text, const std::string& title) {
    Value owner = vars::get("oCB");
    xbp::XbpPtr part = owner.isObject() ? std::dynamic_pointer_cast<xbp::XbpPart>(owner.obj()) : nullptr;
    return xbp::ConfirmBox(part, text, title, xbp::XBPMB_YESNO, xbp::XBPMB_QUESTION);
}

}  // namespace zev::sheets
