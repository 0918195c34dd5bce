// Fonts by compound name, their mapping onto the Liberation fonts, and text widths that are
// the same whatever the device.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include "gra_test_env.h"
#include "platform/gra/pres_space.h"
#include "platform/gra/simple_devices.h"
#include "platform/gra/text_metrics.h"

namespace zev::gra::test {

using Fonts = GraFixture;

TEST_F(Fonts, CompoundNamesMapOntoLiberationFonts) {
    struct Case {
        const char* name;
        const char* family;
        double points;
        bool bold, italic;
    } cases[] = {
        {"12.COURIER NEW", "Liberation Mono", 12, false, false},
        {"10.ARIAL FETT", "Liberation Sans", 10, true, false},
        {"8.Arial kursiv", "Liberation Sans", 8, false, true},
        {"12.TIMES NEW ROMAN FETT KURSIV", "Liberation Serif", 12, true, true},
        {"8.Helv", "Liberation Sans", 8, false, false},
        {" 7.ARIAL", "Liberation Sans", 7, false, false},
        {"12.COURIER NEW FETT", "Liberation Mono", 12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XbpFont f;
        f.create(c.name);
        EXPECT_EQ(f.familyName(), c.family);
        EXPECT_EQ(f.nominalPointSize(), c.points);
        EXPECT_EQ(f.spec().bold, c.bold);
        EXPECT_EQ(f.spec().italic, c.italic);
        // The font really found on the machine is the mapped one, in the asked style.
        QFontInfo info(referenceFont(f.spec()));
        EXPECT_EQ(info.family().toStdString(), c.family);
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(info.italic(), c.italic);
    }
}

TEST_F(Fonts, FixedPitchWidthIsSixTenthsOfTheEm) {
    XbpFont f;
    f.create("12.COURIER NEW");
    const double em = 12 * 254.0 / 72.0;  // 12 pt in 0.1 mm
    const TextExtent e = measureText(f.spec(), "Name", 254);
    EXPECT_NEAR(e.width, 4 * 0.6 * em, 0.05);
    EXPECT_GT(e.ascent, 0.6 * em);
    EXPECT_GT(e.descent, 0.1 * em);
    // Bold Courier keeps the pitch: columns line up in every slot of the sheet fonts.
    XbpFont b;
    b.create("12.COURIER NEW FETT");
    EXPECT_NEAR(measureText(b.spec(), "Name", 254).width, e.width, 0.01);
}

// A text measures what the font gives it, the first time and every later time, in each font
// and size on its own: a sheet measures its texts again when it is laid out again and drawn.
TEST_F(Fonts, ATextMeasuresTheSameEveryTimeInEachFont) {
    const char* faces[] = {"10.ARIAL", "10.ARIAL FETT", "8.Arial kursiv", "12.TIMES NEW ROMAN", "12.COURIER NEW"};
    const std::string texts[] = {"Rechnung", "AV Wa", "Summe 1.234,56", "Gr\x94\xE1" "e", ""};
    for (int round = 0; round < 2; ++round)
        for (const char* face : faces)
            for (const std::string& text : texts) {
                SCOPED_TRACE(std::string(face) + " / " + text);
                const xbp::FontSpec spec = XbpFont::fromName(face).spec;
                const double own = QFontMetricsF(referenceFont(spec)).horizontalAdvance(toQString(text)) *
                                   emSize(spec, 254) / kReferencePixelSize;
                EXPECT_DOUBLE_EQ(measureText(spec, text, 254).width, own);
                EXPECT_DOUBLE_EQ(measureText(spec, text, 720).width, own * 720 / 254);
            }
}

TEST_F(Fonts, TextBoxGivesFivePointsWithConcatenationPoint) {
    XbpPresSpace ps;
    ps.create(nullptr, QSizeF(2100, 2970), GRA_PU_LOMETRIC);
    auto font = std::make_shared<XbpFont>();
    font->create("10.ARIAL");
    ps.setFont(font);
    const auto box = ps.queryTextBox("Rechnung");
    const TextExtent e = measureText(font->spec(), "Rechnung", 254);
    EXPECT_DOUBLE_EQ(box[4].x, e.width);
    EXPECT_DOUBLE_EQ(box[4].y, 0);
    EXPECT_DOUBLE_EQ(box[0].x, 0);
    EXPECT_DOUBLE_EQ(box[0].y, e.ascent);
    EXPECT_DOUBLE_EQ(box[1].y, -e.descent);
    EXPECT_DOUBLE_EQ(box[2].x, e.width);
    EXPECT_DOUBLE_EQ(box[3].y, -e.descent);
    // A configure of the font object after it was set is seen by the next query.
    font->configure("20.ARIAL");
    EXPECT_NEAR(ps.queryTextBox("Rechnung")[4].x, 2 * e.width, 1e-6);
}

namespace {

// Rightmost column with ink in an image row band.
int rightInk(const QImage& img) {
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) return x;
    return -1;
}

double drawnAdvance(const char* face, int shortLen, int longLen) {
    // 254 dpi: one pixel is one page unit (0.1 mm).
    auto drawn = [&](int n) {
        auto dev = std::make_shared<ImageDevice>(QSize(3000, 200), 254);
        XbpPresSpace ps;
        ps.create(dev, std::nullopt, GRA_PU_LOMETRIC);
        auto f = std::make_shared<XbpFont>();
        f->create(face);
        ps.setFont(f);
        ps.stringAt({100, 100}, std::string(static_cast<size_t>(n), 'M'));
        return rightInk(dev->image());
    };
    return drawn(longLen) - drawn(shortLen);
}

}  // namespace

// The ink drawn on an image ends where the measurement says: the glyph side bearings cancel
// between two runs of the same letter, the rest is the measured advance.
TEST_F(Fonts, DrawnImageTextAdvancesAsMeasured) {
    for (const char* face : {"12.ARIAL", "10.TIMES NEW ROMAN FETT", "12.COURIER NEW"}) {
        SCOPED_TRACE(face);
        const double measured = measureText(XbpFont::fromName(face).spec, std::string(20, 'M'), 254).width -
                                measureText(XbpFont::fromName(face).spec, std::string(10, 'M'), 254).width;
        EXPECT_NEAR(drawnAdvance(face, 10, 20), measured, 1.5);
    }
}

// The PDF places every word where the measurement says (pdftotext reports word boxes from
// the PDF's own glyph advances, in points).
TEST_F(Fonts, PdfTextWidthsMatchMeasurement) {
    auto printer = XbpPrinter::pdfFile((dir / "w.pdf").string());
    XbpPresSpace ps;
    ps.create(printer, QSizeF(2000, 2870), GRA_PU_LOMETRIC);
    const char* faces[] = {"12.COURIER NEW", "10.ARIAL", "10.ARIAL FETT", "12.TIMES NEW ROMAN FETT KURSIV"};
    const std::string word = "Bestattungsinstitut";
    ASSERT_TRUE(printer->startDoc("Breiten"));
    double y = 2500;
    for (const char* face : faces) {
        auto f = std::make_shared<XbpFont>();
        f->create(face);
        ps.setFont(f);
        ps.stringAt({300, y}, word);
        y -= 200;
    }
    printer->endDoc();
    const std::string html = runProgram({"pdftotext", "-bbox", (dir / "w.pdf").string(), "-"});
    QRegularExpression re(R"re(xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re");
    auto it = re.globalMatch(QString::fromStdString(html));
    int i = 0;
    while (it.hasNext() && i < 4) {
        auto m = it.next();
        const double xMin = m.captured(1).toDouble(), xMax = m.captured(2).toDouble();
        SCOPED_TRACE(faces[i]);
        const double measuredPt = measureText(XbpFont::fromName(faces[i]).spec, word, 254).width * 72 / 254;
        EXPECT_NEAR(xMax - xMin, measuredPt, 0.3);
        // x = 300 units from the printable left edge (5 mm) of the PDF printer.
        EXPECT_NEAR(xMin, (50 + 300) * 72.0 / 254.0, 0.3);
        ++i;
    }
    EXPECT_EQ(i, 4);
}

}  // namespace zev::gra::test
