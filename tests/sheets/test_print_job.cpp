#include <QImage>
#include <dirent.h>

#include "layout_fixture.h"
#include "platform/base/cp850.h"
#include "sheets/preview_render.h"
#include "sheets/sheet_layout.h"

namespace zev::sheets::test {
namespace {

using namespace zev::literals;

// A two-page sheet whose last row is the page-count row.
Value twoPages() {
    return rows({T("Seite eins", 1, 2, 1), T("Seite zwei", 1, 3, 1, "B"),
                 R("", "2", "", 0, "v", Value("&'von ' + LTrim(Str(nSeitNr))"), 0, 60, 30, "Seitenn")});
}

class PrintJobTest : public LayoutTest {
protected:
    void writeBitmap(const std::string& file) {
        QImage img(20, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(QString::fromStdString(file), "BMP"));
    }
    std::vector<gra::RecordedItem> bitmaps() const { return recorder_.ofKind(gra::RecordedItem::Bitmap); }
    std::vector<int> pagesOf(const std::string& t) const {
        std::vector<int> out;
        for (const auto& i : texts())
            if (i.text == t) out.push_back(i.page);
        return out;
    }
    void render(const Value& sheet) {
        Value pages = Value::array();
        Vorschau_Ausgabe(screenSpace(), pages, sheet, "", Value::array());
        recorder_.clear();
    }
};

TEST_F(PrintJobTest, CopiesWithLetterheadOnEachFirstPageAndThePageCountOnEveryPage) {
    writeBitmap("kopf.bmp");
    vars::assign("cBriefKopf", Value("Kopf  "));
    vars::assign("cAnz", Value("2"));
    Value sheet = twoPages();
    render(sheet);  // the preview records the page-count row
    Value total = BlattDruck(sheet, Value(), "", Value::array());
    EXPECT_TRUE(total.isNum());
    EXPECT_EQ(recorder_.ofKind(gra::RecordedItem::StartDoc).size(), 1u);
    EXPECT_EQ(recorder_.ofKind(gra::RecordedItem::EndDoc).size(), 1u);
    EXPECT_EQ(pagesPrinted(), 4);
    ASSERT_EQ(bitmaps().size(), 2u);
    EXPECT_EQ(bitmaps()[0].page, 1);
    EXPECT_EQ(bitmaps()[1].page, 3);
    // 20 x 30 pixels on A4 (2100 x 2970, the printable area 50 in from the lower left
    // corner, the page origin): 99 units a pixel, the full height of the paper, centred.
    for (const auto& b : bitmaps())
        EXPECT_EQ((std::vector<double>{b.x1, b.y1, b.x2, b.y2}), (std::vector<double>{10, -50, 1990, 2920}));
    EXPECT_EQ(pagesOf("von 2"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(pagesOf("Seite eins"), (std::vector<int>{1, 3}));
    EXPECT_EQ(vars::get("cBriefKopf").str(), "Kopf.BMP");  // the setting completed
}

TEST_F(PrintJobTest, CopiesSettingAndModeB) {
    struct Case {
        const char* cAnz;
        double nAnz;
        const char* mode;
        int pages;
        size_t bitmaps;
    };
    writeBitmap("kopf.bmp");
    for (const Case& k : {Case{"0", 1, "P", 0, 0}, Case{"", 3, "P", 3, 3}, Case{"1", 5, "B", 1, 0}}) {
        recorder_.clear();
        vars::assign("cAnz", Value(k.cAnz));
        vars::assign("nAnz", Value(k.nAnz));
        vars::assign("cLPTSCR", Value(k.mode));
        vars::assign("cBriefKopf", Value("kopf.bmp"));
        BlattDruck(rows({T("x", 1, 1, 1)}), Value(), "", Value::array());
        EXPECT_EQ(pagesOf("x").size(), static_cast<size_t>(k.pages)) << k.cAnz << k.mode;
        EXPECT_EQ(bitmaps().size(), k.bitmaps) << k.cAnz << k.mode;
        EXPECT_EQ(recorder_.ofKind(gra::RecordedItem::StartDoc).size(), 1u);
        EXPECT_EQ(recorder_.ofKind(gra::RecordedItem::EndDoc).size(), 1u);
    }
    vars::assign("cLPTSCR", Value("S"));
}

TEST(LetterheadFile, NamesAreCompletedAndKeptInTheWorkingDirectory) {
    struct Case {
        Value setting;
        std::string file;
    };
    for (const Case& k : {Case{Value("n"), ""}, Case{Value("nein"), ""}, Case{Value(), ""}, Case{Value("kopf   "), "kopf.BMP"},
                          Case{Value("logo.png"), "logo.png"}, Case{Value(""), ".BMP"},
                          Case{Value("../etc/kopf"), "kopf.BMP"}, Case{Value("C:\\BRIEF\\kopf"), "kopf.BMP"}})
        EXPECT_EQ(letterheadFile(k.setting), k.file) << (k.setting.isChar() ? k.setting.str() : "NIL");
}

TEST_F(PrintJobTest, WithoutSystemPrintersTheSheetGoesIntoAPdfFile) {
    gra::PrinterSystem::setRecordingDefault(false);
    gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
    BlattDruck(rows({T("Rechnung Nr. 4711", 1, 5, 1), T("Müller"_cp, 1, 6, 1)}), Value(), "", Value::array());
    std::string pdf;
    DIR* d = ::opendir(".");
    while (dirent* e = ::readdir(d))
        if (std::string(e->d_name).starts_with("druck-")) pdf = e->d_name;
    ::closedir(d);
    ASSERT_FALSE(pdf.empty());
    std::string cmd = "pdftotext -layout " + pdf + " - 2>/dev/null";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    EXPECT_NE(out.find("Rechnung Nr. 4711"), std::string::npos) << out;
    EXPECT_NE(out.find("Müller"), std::string::npos) << out;
}

class RenderTest : public PrintJobTest {};

TEST_F(RenderTest, OneSegmentPerPageWithThePageCountOnEveryPage) {
    Value sheet = rows({T("A", 1, 2, 1), T("B", 1, 2, 1, "B"), T("C", 1, 2, 1, "b"),
                        R("", "3", "", 0, "v", Value("&'Seiten: ' + LTrim(Str(nSeitNr))"), 0, 60, 30, "Seitenn")});
    Value pages = Value::array({Value(999)});
    auto ps = screenSpace();
    Value result = Vorschau_Ausgabe(ps, pages, sheet, "", Value::array());
    EXPECT_EQ(result.arr(), pages.arr());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(segmentTexts(static_cast<int>(pages.at(1).n())), (std::vector<std::string>{"A", "Seiten: 3"}));
    EXPECT_EQ(segmentTexts(static_cast<int>(pages.at(2).n())), (std::vector<std::string>{"B", "Seiten: 3"}));
    EXPECT_EQ(segmentTexts(static_cast<int>(pages.at(3).n())), (std::vector<std::string>{"C", "Seiten: 3"}));
    EXPECT_TRUE(texts().empty());  // retained only, nothing shown yet
    EXPECT_EQ(ps->drawMode(), gra::GRA_DM_DRAWANDRETAIN);
    EXPECT_EQ(ps->openSegment(), 0);
    // The page-count text stands where the row left the position, in its font.
    for (const gra::GraItem& item : gra::SegmentStore::items(static_cast<int>(pages.at(2).n())))
        if (auto t = std::get_if<gra::TextItem>(&item); t && t->text == "Seiten: 3") {
            EXPECT_EQ(t->pos.y, yOfRow(60));
            EXPECT_EQ(t->pos.x, xOfCol(30));
            EXPECT_EQ(t->font.compoundName, "10.ARIAL FETT");
        }
    // A second rendering refills the same list, with the page count of its own rows: none
    // for rows without a page-count row, one page for a one-page sheet.
    Vorschau_Ausgabe(ps, pages, rows({T("A", 1, 2, 1)}), "", Value::array());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(segmentTexts(static_cast<int>(pages.at(1).n())), (std::vector<std::string>{"A"}));
    Vorschau_Ausgabe(ps, pages,
                     rows({T("A", 1, 2, 1), R("", "3", "", 0, "v", Value("&'Seiten: ' + LTrim(Str(nSeitNr))"), 0, 60, 30,
                                               "Seitenn")}),
                     "", Value::array());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(segmentTexts(static_cast<int>(pages.at(1).n())), (std::vector<std::string>{"A", "Seiten: 1"}));
}

TEST_F(RenderTest, PageCountInFontZeroAndAnEmptySheet) {
    auto ps = screenSpace();
    Value pages = Value::array();
    Vorschau_Ausgabe(ps, pages, rows({T("A", 1, 2, 1), R("", "0", "", 0, "v", Value("&'x'"), 0, 60, 30, "Seitenn")}),
                     "", Value::array());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(segmentTexts(static_cast<int>(pages.at(1).n())), (std::vector<std::string>{"A"}));
    vars::assign("aSeitZ", Value::array());
    Vorschau_Ausgabe(ps, pages, rows({}), "", Value::array());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(segmentTexts(static_cast<int>(pages.at(1).n())).empty());
}

}  // namespace
}  // namespace zev::sheets::test
