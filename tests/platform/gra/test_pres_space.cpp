// Presentation spaces: positions in 0.1 mm with the origin at the lower left, viewports,
// attributes, clip paths, and the Gra functions of the registry.
#include <QImage>

#include "gra_test_env.h"
#include "platform/base/cp850.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/gra_values.h"
#include "platform/gra/printer.h"
#include "platform/gra/simple_devices.h"
#include "platform/rt/functions.h"

namespace zev::gra::test {

namespace {

Value pt(double x, double y) { return Value::array({Value(x), Value(y)}); }

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) < 256 && qGreen(c) > 240 && qBlue(c) > 240; }

}  // namespace

class PresSpace : public GraFixture {
protected:
    void SetUp() override {
        GraFixture::SetUp();
        registerGraFunctions();
        PrinterSystem::setRecordingDefault(true);
        printer = std::make_shared<XbpPrinter>();
        ASSERT_TRUE(printer->create());
        const auto paper = printer->paperSize();
        ps = std::make_shared<XbpPresSpace>();
        ps->create(printer, QSizeF(paper[4] - paper[2], paper[5] - paper[3]), GRA_PU_LOMETRIC);
        psv = Value(ObjectPtr(ps));
        ASSERT_TRUE(printer->startDoc("Test"));
    }
    std::shared_ptr<XbpPrinter> printer;
    std::shared_ptr<XbpPresSpace> ps;
    Value psv;
};

// A text at text row 5, column 10 with 47 units per row and 25 per column lands 235 units
// below the top of the printable area and 250 right of its left edge, with the left edge
// added as the sheet printing does: (300, 2635) on A4 with margins 50.
TEST_F(PresSpace, RecordsTextLineAndBoxPositionsInTenthsOfMillimetres) {
    const auto paper = printer->paperSize();
    ASSERT_EQ(paper, (std::vector<double>{2100, 2970, 50, 50, 2050, 2920}));
    auto font = std::make_shared<XbpFont>(ps);
    font->create("12.COURIER NEW");
    Functions::call("GraSetFont", {psv, Value(ObjectPtr(font))});
    const double y = paper[5] - paper[3] - 5 * 47, x = paper[2] + 10 * 25;
    Functions::call("GraStringAt", {psv, pt(x, y), Value("M\x81ller")});
    Functions::call("GraLine", {psv, pt(10.25, 20.5), pt(310.75, 20.5)});
    Functions::call("GraBox", {psv, pt(100, 200), pt(400, 350), Value(GRA_OUTLINEFILL)});

    ASSERT_EQ(rec.ofKind(RecordedItem::Text).size(), 1u);
    const RecordedItem t = rec.ofKind(RecordedItem::Text)[0];
    EXPECT_EQ(t.x1, 300);
    EXPECT_EQ(t.y1, 2635);
    EXPECT_EQ(t.text, "M\x81ller");
    EXPECT_EQ(t.font, "12.COURIER NEW");
    EXPECT_EQ(t.device, "printer");
    EXPECT_EQ(t.deviceName, kRecordingPrinterName);
    EXPECT_EQ(t.page, 1);
    const RecordedItem l = rec.ofKind(RecordedItem::Line)[0];
    EXPECT_EQ((std::vector<double>{l.x1, l.y1, l.x2, l.y2}), (std::vector<double>{10.25, 20.5, 310.75, 20.5}));
    const RecordedItem b = rec.ofKind(RecordedItem::Box)[0];
    EXPECT_EQ((std::vector<double>{b.x1, b.y1, b.x2, b.y2}), (std::vector<double>{100, 200, 400, 350}));
    EXPECT_EQ(b.fill, GRA_OUTLINEFILL);
}

TEST_F(PresSpace, AreaAttributesReturnPreviousAndDefaultNilElements) {
    const Value old = Functions::call("GraSetAttrArea", {psv, Value::array({Value(GRA_CLR_RED)})});
    EXPECT_EQ(old.at(1).n(), GRA_CLR_BLACK);
    Functions::call("GraBox", {psv, pt(0, 0), pt(10, 10), Value(GRA_FILL)});
    // Five elements, colour first; NIL elements take their defaults.
    const Value prev = Functions::call("GraSetAttrArea", {psv, Value::array({Value(15), Value(), Value(), Value(), Value()})});
    EXPECT_EQ(prev.size(), 5u);
    EXPECT_EQ(prev.at(1).n(), GRA_CLR_RED);
    EXPECT_EQ(prev.at(2).n(), GRA_CLR_BACKGROUND);
    Functions::call("GraBox", {psv, pt(0, 0), pt(10, 10)});
    const auto boxes = rec.ofKind(RecordedItem::Box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].color, GRA_CLR_RED);
    EXPECT_EQ(boxes[0].fill, GRA_FILL);
    EXPECT_EQ(boxes[1].color, 15);
    EXPECT_EQ(boxes[1].fill, GRA_OUTLINE);
    EXPECT_EQ(Functions::call("GraSetAttrString", {psv, Value::array({})}).size(), 12u);
}

TEST_F(PresSpace, CaptionStringIsPlacedInsideItsBox) {
    auto font = std::make_shared<XbpFont>(ps);
    font->create("10.ARIAL");
    ps->setFont(font);
    const double w = ps->queryTextBox("Mitte")[4].x;
    Functions::call("GraCaptionStr", {psv, pt(100, 100), pt(900, 200), Value("Mitte"),
                                      Value(GRA_CAPTION_HCENTER | GRA_CAPTION_VCENTER)});
    const RecordedItem t = rec.ofKind(RecordedItem::Text).at(0);
    EXPECT_NEAR(t.x1, 100 + (800 - w) / 2, 1e-9);
    EXPECT_GT(t.y1, 100);
    EXPECT_LT(t.y1, 150);
}

TEST_F(PresSpace, ClipPathBoxOnAndOff) {
    Functions::call("GraPathBegin", {psv});
    Functions::call("GraBox", {psv, pt(10, 20), pt(110, 220)});
    Functions::call("GraPathEnd", {psv});
    EXPECT_TRUE(rec.ofKind(RecordedItem::Box).empty());  // the box became the path
    EXPECT_TRUE(Functions::call("GraPathClip", {psv, Value(true)}).l());
    Functions::call("GraPathClip", {psv, Value(false)});
    ASSERT_EQ(rec.ofKind(RecordedItem::ClipOn).size(), 1u);
    const RecordedItem c = rec.ofKind(RecordedItem::ClipOn)[0];
    EXPECT_EQ((std::vector<double>{c.x1, c.y1, c.x2, c.y2}), (std::vector<double>{10, 20, 110, 220}));
    EXPECT_EQ(rec.ofKind(RecordedItem::ClipOff).size(), 1u);
}

TEST_F(PresSpace, NothingIsRecordedOutsideADocument) {
    printer->endDoc();
    rec.clear();
    ps->stringAt({10, 10}, "weg");
    EXPECT_TRUE(rec.items.empty());
}

using ImageSpace = GraFixture;

// The origin is the lower left corner and y grows upward: a box at (0,0)-(50,30) fills the
// bottom left of the image, not the top left.
TEST_F(ImageSpace, OriginIsLowerLeftOnRealOutput) {
    auto dev = std::make_shared<ImageDevice>(QSize(200, 100), 254);  // 1 px = 0.1 mm
    XbpPresSpace ps;
    ps.create(dev, std::nullopt, GRA_PU_LOMETRIC);
    EXPECT_EQ(ps.pageSize(), QSizeF(200, 100));
    ps.setAreaAttrs(AreaAttrs{GRA_CLR_RED});
    ps.box({0, 0}, {50, 30}, GRA_FILL);
    const QImage& img = dev->image();
    EXPECT_TRUE(isRed(img.pixel(10, 95)));
    EXPECT_TRUE(isRed(img.pixel(45, 75)));
    EXPECT_TRUE(isWhite(img.pixel(10, 5)));
    EXPECT_TRUE(isWhite(img.pixel(10, 65)));
    EXPECT_TRUE(isWhite(img.pixel(60, 95)));
}

// A page of 770 x 530 units shown through a viewport of 308 x 200 pixels.
TEST_F(ImageSpace, ViewportMapsThePageOntoItsRectangle) {
    auto dev = std::make_shared<ImageDevice>(QSize(400, 300));
    XbpPresSpace ps;
    ps.create(dev, QSizeF(770, 530), GRA_PU_PIXEL);
    const GraRect old = ps.setViewPort(GraRect{0, 0, 308, 200});
    EXPECT_EQ(old, (GraRect{0, 0, 770, 530}));
    EXPECT_EQ(ps.setViewPort(std::nullopt), (GraRect{0, 0, 308, 200}));  // no argument: only reads
    ps.setAreaAttrs(AreaAttrs{GRA_CLR_RED});
    ps.box({0, 0}, {770, 530}, GRA_FILL);
    const QImage& img = dev->image();
    EXPECT_TRUE(isRed(img.pixel(305, 299)));
    EXPECT_TRUE(isRed(img.pixel(2, 102)));
    EXPECT_TRUE(isWhite(img.pixel(311, 299)));
    EXPECT_TRUE(isWhite(img.pixel(2, 97)));

    // Zoomed and scrolled: a viewport larger than the window, moved left and down.
    ps.setViewPort(GraRect{-400, -300, 800, 600});
    ps.setAreaAttrs(AreaAttrs{GRA_CLR_BLUE});
    ps.box({385, 265}, {770, 530}, GRA_FILL);  // the upper right quarter of the page
    EXPECT_EQ(qBlue(img.pixel(250, 100)), 255);
    EXPECT_EQ(qBlue(img.pixel(150, 250)), 0);
}

// Drawing the same page on a printer PDF, an image and the recording device gives the same
// recorded positions: the space, not the device, decides where things go.
TEST_F(ImageSpace, SamePositionsOnEveryDevice) {
    auto draw = [](const GraDevicePtr& dev) {
        XbpPresSpace ps;
        ps.create(dev, QSizeF(2000, 2870), GRA_PU_LOMETRIC);
        auto f = std::make_shared<XbpFont>();
        f->create("10.TIMES NEW ROMAN");
        ps.setFont(f);
        ps.stringAt({300, 2635}, "Abschied");
        ps.stringAt({300 + ps.queryTextBox("Abschied")[4].x, 2635}, " nehmen");
    };
    auto pdf = XbpPrinter::pdfFile((dir / "s.pdf").string());
    pdf->startDoc();
    draw(pdf);
    pdf->endDoc();
    draw(std::make_shared<ImageDevice>(QSize(800, 1200), 100));
    draw(std::make_shared<RecordingDevice>());
    const auto texts = rec.ofKind(RecordedItem::Text);
    ASSERT_EQ(texts.size(), 6u);
    for (size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(texts[i].x1, texts[i % 2].x1);
        EXPECT_EQ(texts[i].y1, texts[i % 2].y1);
    }
    EXPECT_EQ(texts[0].device, "printer");
    EXPECT_EQ(texts[2].device, "image");
    EXPECT_EQ(texts[4].device, "recording");
    EXPECT_NE(pdfText((dir / "s.pdf").string()).find("Abschied nehmen"), std::string::npos);
}

}  // namespace zev::gra::test
