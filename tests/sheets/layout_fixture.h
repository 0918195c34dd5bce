// Fixture of the layout tests: the sheet variables of a print run declared, the recording
// printer as the default printer, a recorder of everything drawn, and canvases on it.
#pragma once

#include <cmath>
#include <memory>

#include "platform/gra/printer.h"
#include "platform/gra/recorder.h"
#include "platform/gra/segments.h"
#include "platform/gra/simple_devices.h"
#include "sheets/print_job.h"
#include "sheets/sheet_canvas.h"
#include "sheets/sheet_variables.h"
#include "sheets_fixture.h"

namespace zev::sheets::test {

// A sheet row in memory.
inline Value R(std::string seite, std::string na, std::string text, double tfont, std::string bereich,
               Value feld, double ffont, double zeile, double spalte, std::string prompt = "") {
    return makeRow({Value(seite), Value(na), Value(prompt), Value(text), Value(tfont), Value(bereich), feld,
                    Value(ffont), Value(zeile), Value(spalte)});
}
// A plain text row.
inline Value T(std::string text, double font, double zeile, double spalte, std::string seite = "") {
    return R(std::move(seite), "t", std::move(text), font, "", Value(""), 0, zeile, spalte);
}
inline Value rows(std::vector<Value> r) { return Value::array(std::move(r)); }

// Printable area of the recording printer (A4 with 5 mm margins): left 50, bottom 50, top 2920.
inline double yOfRow(double row, double pitch = 47, double offY = 0) { return 2870 - offY - std::trunc(row * pitch); }
inline double xOfCol(double col, double pitch = 25, double offX = 0) { return offX + 50 + std::trunc(col * pitch); }

class LayoutTest : public SheetsTest {
protected:
    void SetUp() override {
        SheetsTest::SetUp();
        gra::PrinterSystem::setRecordingDefault(true);
        recorder_.install();
        frame_ = std::make_unique<PrivateFrame>();
        declareSheetVariables(*frame_);
    }
    void TearDown() override {
        frame_.reset();
        recorder_.uninstall();
        gra::PrinterSystem::setRecordingDefault(false);
        gra::PrinterSystem::setSystemPrintersForTest(std::nullopt);
        SheetsTest::TearDown();
    }

    // A canvas on the recording printer with an open document (printer mode).
    SheetCanvas printerCanvas() {
        SheetCanvas c;
        c.draw = PrinterPS();
        c.measure = PrinterPS();
        c.paper = std::dynamic_pointer_cast<gra::XbpPrinter>(c.measure->device())->paperSize();
        c.drawFont = std::make_shared<gra::XbpFont>(c.draw);
        c.drawFont->create("12.COURIER NEW");
        c.measureFont = std::make_shared<gra::XbpFont>(c.measure);
        c.measureFont->create("12.COURIER NEW");
        std::dynamic_pointer_cast<gra::XbpPrinter>(c.draw->device())->startDoc();
        return c;
    }
    void endDoc(SheetCanvas& c) { std::dynamic_pointer_cast<gra::XbpPrinter>(c.draw->device())->endDoc(); }

    // A screen-like space on the recording device, as the preview gives one.
    static gra::XbpPresSpacePtr screenSpace() {
        auto ps = std::make_shared<gra::XbpPresSpace>();
        ps->create(std::make_shared<gra::RecordingDevice>(), QSizeF(2100, 2970), gra::GRA_PU_LOMETRIC);
        return ps;
    }

    std::vector<gra::RecordedItem> texts() const { return recorder_.ofKind(gra::RecordedItem::Text); }
    std::vector<gra::RecordedItem> lines() const { return recorder_.ofKind(gra::RecordedItem::Line); }
    // The first recorded text that begins with `t`.
    const gra::RecordedItem* text(const std::string& t) const {
        for (const auto& i : recorder_.items)
            if (i.kind == gra::RecordedItem::Text && i.text.starts_with(t)) return &i;
        return nullptr;
    }
    int pagesPrinted() const { return 1 + static_cast<int>(recorder_.ofKind(gra::RecordedItem::NewPage).size()); }

    // The texts retained in a segment.
    static std::vector<std::string> segmentTexts(int id) {
        std::vector<std::string> out;
        for (const gra::GraItem& item : gra::SegmentStore::items(id))
            if (auto t = std::get_if<gra::TextItem>(&item)) out.push_back(t->text);
        return out;
    }

    gra::Recorder recorder_;
    std::unique_ptr<PrivateFrame> frame_;
};

}  // namespace zev::sheets::test
