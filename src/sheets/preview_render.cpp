#include "sheets/preview_render.h"

#include "platform/gra/printer.h"
#include "platform/rt/vars.h"
#include "sheets/print_job.h"
#include "sheets/sheet_canvas.h"
#include "sheets/sheet_layout.h"
#include "sheets/sheet_pages.h"

namespace zev::sheets {

Value Vorschau_Ausgabe(const gra::XbpPresSpacePtr& oPrinterPS, const Value& aSegments, const Value& aBlatt,
                       const std::string& cCP, const Value& aSchrift) {
    Value pages = aSegments.isArray() ? aSegments : Value::array();
    if (oPrinterPS->openSegment()) oPrinterPS->segClose();  // a page needs its own segment
    oPrinterPS->setDrawMode(gra::GRA_DM_RETAIN);
    SheetCanvas c;
    c.draw = oPrinterPS;
    c.segment = oPrinterPS->segOpen();
    c.measure = PrinterPS();
    const bool ownMeasure = c.measure != nullptr;
    if (!ownMeasure) c.measure = oPrinterPS;
    auto printer = std::dynamic_pointer_cast<gra::XbpPrinter>(c.measure->device());
    if (printer) c.paper = printer->paperSize();
    else c.paper = {c.measure->pageSize().width(), c.measure->pageSize().height(), 0, 0,
                    c.measure->pageSize().width(), c.measure->pageSize().height()};
    c.drawFont = std::make_shared<gra::XbpFont>(c.draw);
    c.drawFont->create("12.COURIER NEW");
    c.measureFont = std::make_shared<gra::XbpFont>(c.measure);
    c.measureFont->create("12.COURIER NEW");
    c.fonts = fontNames(aSchrift);
    c.cp = cCP;
    pages.arr()->items.clear();
    c.segments = pages;

    Blatt_Aufbau(c, aBlatt);
    oPrinterPS->segClose();
    pages.arr()->items.push_back(Value(c.segment));

    Value rec = vars::get("aSeitZ");
    if (rec.isArray() && rec.size() >= 4 && rec.at(3).isChar() && rec.at(4).isNum() && rec.at(4).n() > 0) {
        const size_t count = static_cast<size_t>(rec.at(1).n());
        for (size_t p = 1; p <= count && p <= pages.size(); ++p) {
            oPrinterPS->segOpen(static_cast<int>(pages.at(p).n()));
            drawPageCountRow(c);
            oPrinterPS->segClose();
        }
    }
    if (ownMeasure) DestroyDevice(c.measure);
    oPrinterPS->setDrawMode(gra::GRA_DM_DRAWANDRETAIN);
    return pages;
}

}  // namespace zev::sheets
