#include "sheets/print_job.h"

#include "platform/base/numbers.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/printer.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "sheets/sheet_canvas.h"
#include "sheets/sheet_layout.h"
#include "sheets/sheet_pages.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

namespace {

gra::XbpPrinterPtr printerOf(const gra::XbpPresSpacePtr& ps) {
    return ps ? std::dynamic_pointer_cast<gra::XbpPrinter>(ps->device()) : nullptr;
}

gra::XbpFontPtr courierOn(const gra::XbpPresSpacePtr& ps) {
    auto f = std::make_shared<gra::XbpFont>(ps);
    f->create("12.COURIER NEW");
    return f;
}

}  // namespace

std::string noPrinterText() { return "Fehler - Es sind keine Drucker installiert!"; }

gra::XbpPresSpacePtr PrinterPS(const std::string& cPrinterObjectName) {
    auto printer = std::make_shared<gra::XbpPrinter>();
    if (!printer->create(cPrinterObjectName)) return nullptr;
    std::vector<double> paper = printer->paperSize();
    auto ps = std::make_shared<gra::XbpPresSpace>();
    ps->create(printer, paper.size() >= 2 ? std::optional<QSizeF>(QSizeF(paper[0], paper[1])) : std::nullopt,
               gra::GRA_PU_LOMETRIC);
    return ps;
}

void DestroyDevice(const gra::XbpPresSpacePtr& ps) {
    if (!ps || !ps->device()) return;
    auto device = ps->device();
    ps->configure(nullptr);
    if (auto printer = std::dynamic_pointer_cast<gra::XbpPrinter>(device)) printer->destroy();
}

std::string letterheadFile(const Value& cBriefKopf) {
    if (!cBriefKopf.isChar() || cBriefKopf.str().starts_with("n")) return {};
    std::string name = trimBoth(cBriefKopf.str());
    size_t slash = name.find_last_of("/\\:");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.find('.') == std::string::npos) name += ".BMP";
    return name;
}

gra::GraRect letterheadRect(const std::vector<double>& paper, QSize image) {
    const double w = paper.size() > 0 ? paper[0] : 0, h = paper.size() > 1 ? paper[1] : 0;
    const double left = paper.size() >= 6 ? paper[2] : 0, bottom = paper.size() >= 6 ? paper[3] : 0;
    if (image.width() <= 0 || image.height() <= 0) return {-left, -bottom, w - left, h - bottom};
    const double scale = std::min(w / image.width(), h / image.height());
    const double bw = image.width() * scale, bh = image.height() * scale;
    const double x1 = -left + (w - bw) / 2, top = h - bottom;
    return {x1, top - bh, x1 + bw, top};
}

Value BlattDruck(const Value& aBlatt, const Value& oDlg1, const std::string& cCP, const Value& aSchrift) {
    SheetCanvas c;
    c.draw = PrinterPS();
    c.measure = PrinterPS();
    if (!c.draw || !c.measure) {
        DestroyDevice(c.draw);
        DestroyDevice(c.measure);
        xbp::MsgBox(noPrinterText());
        rdd::workspace().area(kSheetArea).close();
        return {};
    }
    c.paper = printerOf(c.measure)->paperSize();
    c.drawFont = courierOn(c.draw);
    c.measureFont = courierOn(c.measure);
    c.fonts = fontNames(aSchrift);
    c.cp = cCP;

    Value cAnz = vars::get("cAnz");
    if (cAnz.isChar() && !trimBoth(cAnz.str()).empty()) vars::assign("nAnz", Value(val(cAnz.str())));
    Value nAnz = vars::get("nAnz");
    double copies = nAnz.isNum() ? nAnz.n() : 1;  // no count anywhere: one copy

    const std::string letterhead = letterheadFile(vars::get("cBriefKopf"));
    if (!letterhead.empty()) vars::assign("cBriefKopf", Value(letterhead));
    std::shared_ptr<const QImage> bitmap;
    gra::GraRect target;
    if (!letterhead.empty()) {
        bitmap = gra::loadImageFile(letterhead);
        if (bitmap) target = letterheadRect(printerOf(c.draw)->paperSize(), bitmap->size());
    }
    const bool drawLetterhead = bitmap && !(vars::get("cLPTSCR").isChar() && vars::get("cLPTSCR").str().starts_with("B"));

    gra::XbpPrinterPtr printer = printerOf(c.draw);
    printer->startDoc();
    for (copies -= 1; copies >= 0; copies -= 1) {
        if (drawLetterhead) gra::drawBitmap(*c.draw, bitmap, letterhead, target);
        Blatt_Aufbau(c, aBlatt);
        drawPageCountRow(c);
        if (copies > 0) printer->newPage();
    }
    vars::assign("nAnz", Value(copies));
    printer->endDoc();
    DestroyDevice(c.draw);
    DestroyDevice(c.measure);
    rdd::workspace().area(kSheetArea).close();
    return vars::get("nGS");
}

}  // namespace zev::sheets
