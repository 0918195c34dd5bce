#include "platform/base/numbers.h"
#include "platform/gra/gra_api.h"
#include "platform/rt/functions.h"
#include "sheets/char_register.h"
#include "sheets/group_records.h"
#include "sheets/line_groups.h"
#include "sheets/list_sections.h"
#include "sheets/print_job.h"
#include "sheets/preview_render.h"
#include "sheets/sheet_canvas.h"
#include "sheets/sheet_driver.h"
#include "sheets/sheet_layout.h"
#include "sheets/sheet_tables.h"
#include "sheets/sheets.h"
#include "sheets/text_placement.h"

namespace zev::sheets {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

// The canvas of the array arguments aPrinterPS, aFont, aPaper, aPoSZ, aSchrift.
SheetCanvas canvasOf(const Value& aPrinterPS, const Value& aFont, const Value& aPaper, const Value& aPoSZ,
                     const Value& aSchrift) {
    SheetCanvas c;
    c.draw = gra::presSpaceOf(aPrinterPS.at(1));
    c.measure = gra::presSpaceOf(aPrinterPS.at(2));
    c.drawFont = gra::fontOf(aFont.at(1));
    c.measureFont = gra::fontOf(aFont.at(2));
    if (aPaper.isArray())
        for (const Value& v : aPaper.arr()->items) c.paper.push_back(v.isNum() ? v.n() : 0.0);
    c.col = aPoSZ.at(1).n();
    c.row = aPoSZ.at(2).n();
    c.fonts = fontNames(aSchrift);
    return c;
}

void writeBack(const SheetCanvas& c, const Value& aPoSZ) {
    if (!aPoSZ.isArray()) return;
    auto& items = aPoSZ.arr()->items;
    if (items.size() < 2) items.resize(2);
    items[0] = Value(c.col);
    items[1] = Value(c.row);
}

bool usable(const SheetCanvas& c) { return c.draw && c.measure && c.drawFont && c.measureFont; }

void registerDriverAndJob() {
    app("BlattDruck", [](Args& a) { return BlattDruck(a[0], a[1], str(a, 2), a[3]); });
    app("PrinterPS", [](Args& a) {
        gra::XbpPresSpacePtr ps = PrinterPS(str(a, 0));
        return ps ? Value(ObjectPtr(ps)) : Value();
    });
    app("DestroyDevice", [](Args& a) {
        DestroyDevice(gra::presSpaceOf(a[0]));
        return Value();
    });
    app("Vorschau_Ausgabe", [](Args& a) {
        gra::XbpPresSpacePtr ps = gra::presSpaceOf(a[0]);
        if (!ps) return a[1];
        return Vorschau_Ausgabe(ps, a[1], a[2], str(a, 3), a[4]);
    });
}

void registerDrawing() {
    app("FdrG", [](Args& a) {
        SheetCanvas c = canvasOf(a[0], a[1], a[2], a[3], a[6]);
        if (!usable(c) || !a[4].isChar()) return Value::array({Value(0), Value(0)});
        gra::GraPoint p = FdrG(c, a[4].str(), static_cast<int>(a[5].n()));
        writeBack(c, a[3]);
        return Value::array({Value(p.x), Value(p.y)});
    });
    app("MemoDruck", [](Args& a) {
        SheetCanvas c = canvasOf(a[0], a[1], a[2], a[3], a[6]);
        if (!usable(c)) return Value();
        MemoDruck(c, str(a, 4), static_cast<int>(a[5].n()));
        writeBack(c, a[3]);
        return Value();
    });
    // Blatt_Aufbau(aPrinterPS, aFont, aPaper, aPoSZ, aSchrift, aBlatt, cCP[, aSegments, @nSegment])
    app("Blatt_Aufbau", [](Args& a) {
        SheetCanvas c = canvasOf(a[0], a[1], a[2], a[3], a[4]);
        if (!usable(c)) return Value();
        c.cp = str(a, 6);
        c.segments = a[7];
        c.segment = a[8].isNum() ? static_cast<int>(a[8].n()) : 0;
        Blatt_Aufbau(c, a[5]);
        writeBack(c, a[3]);
        if (c.segmentMode()) a.set(8, Value(c.segment));
        return Value();
    });
}

// The group printers with the arguments of the layout: the group, its key, area, code page,
// invoice number and closing code, then the spaces, position, fonts, rows and segments.
void registerGroups() {
    auto segmentsOf = [](SheetCanvas& c, Args& a, size_t at) {
        c.segments = a[at];
        c.segment = a[at + 1].isNum() ? static_cast<int>(a[at + 1].n()) : 0;
    };
    app("RepDruck1G", [segmentsOf](Args& a) {
        SheetCanvas c = canvasOf(a[6], a[7], a[8], a[9], a[10]);
        if (!usable(c)) return Value(0);
        c.cp = str(a, 3);
        segmentsOf(c, a, 12);
        double total = RepDruck1G(c, a[0], str(a, 1), trimBoth(str(a, 2)), a[4].n(), str(a, 5), a[11]);
        writeBack(c, a[9]);
        if (c.segmentMode()) a.set(13, Value(c.segment));
        return Value(total);
    });
    app("RepDruck2G", [segmentsOf](Args& a) {
        SheetCanvas c = canvasOf(a[7], a[8], a[9], a[10], a[11]);
        if (!usable(c)) return Value::array();
        c.cp = str(a, 3);
        segmentsOf(c, a, 13);
        Value sums = RepDruck2G(c, a[0], str(a, 1), trimBoth(str(a, 2)), str(a, 6), a[12]);
        writeBack(c, a[10]);
        if (c.segmentMode()) a.set(14, Value(c.segment));
        return sums;
    });
    app("Kopf2", [segmentsOf](Args& a) {
        SheetCanvas c = canvasOf(a[0], a[1], a[2], a[3], a[4]);
        if (!usable(c)) return Value();
        segmentsOf(c, a, 6);
        Kopf2(c, a[5]);
        writeBack(c, a[3]);
        if (c.segmentMode()) a.set(7, Value(c.segment));
        return Value();
    });
    // The VAT of one rate contained in the lines of an invoice, for the sheets' VAT sentences.
    app("MwstAnteil", [](Args& a) {
        auto num = [&](size_t i) { return a[i].isNum() ? a[i].n() : a[i].isChar() ? val(a[i].str()) : 0.0; };
        std::string area = a[0].isNum() ? std::to_string(static_cast<int>(a[0].n())) : trimBoth(str(a, 0));
        return Value(MwstAnteil(area, num(1), trimBoth(str(a, 2)), num(3)));
    });
}

}  // namespace

void registerFunctions() {
    app("BlattDRG", [](Args& a) { return BlattDRG(a); });
    registerDriverAndJob();
    registerDrawing();
    registerGroups();
    registerCharPrint();
}

}  // namespace zev::sheets
