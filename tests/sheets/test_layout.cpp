#include "layout_fixture.h"
#include "platform/base/cp850.h"
#include "platform/macro/stdlib.h"
#include "sheets/sheet_layout.h"

namespace zev::sheets::test {
namespace {

using namespace zev::literals;

// A case in area 1 with invoice totals and a note.
class EngineTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        makeTables({{"best",
                     "AUFTRNR:N:6:0\tNAME:C:20:0\tRECHBTR0EU:N:10:2\tRECHBTR1EU:N:10:2\tRECHBTR2EU:N:10:2\t"
                     "RECHBTR3EU:N:10:2\tNOTIZ:M:10:0\n"
                     "1042\tMeyer\t100\t20.5\t0\t0\t" + note() + "\n"}});
        open(1, "best");
        macro::setAppName("test_sheets");
    }
    void TearDown() override {
        macro::setAppName("test_sheets");
        LayoutTest::TearDown();
    }
    static std::string note() {
        // three paragraphs; the second is longer than one line of 60
        return "Erste Zeile.\\nZweiter Absatz mit vielen Worten, der ganz sicher nicht in eine einzige "
               "Zeile passt und umbricht.\\nDritter.";
    }
    void layout(SheetCanvas& c, const Value& sheet) {
        Blatt_Aufbau(c, sheet);
        endDoc(c);
    }
};

TEST_F(EngineTest, RelativeAndAbsolutePositionsContinueBehindThePreviousItem) {
    SheetCanvas c = printerCanvas();
    layout(c, rows({T("Name:", 1, 12, 5), T("Meyer", 1, 0, 0), T("Zweite", 1, -1, 10), T("Sprung", 1, 3, 2),
                    T("Zurueck", 1, 1, 1)}));
    auto t = texts();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].y1, yOfRow(12));
    EXPECT_EQ(t[0].x1, xOfCol(5));
    EXPECT_EQ(t[1].y1, yOfRow(12));
    EXPECT_EQ(t[1].x1, xOfCol(10));  // directly behind "Name:" (five columns)
    EXPECT_EQ(t[2].y1, yOfRow(13));
    EXPECT_EQ(t[2].x1, xOfCol(10));
    EXPECT_EQ(t[3].y1, yOfRow(3));   // rows are taken in record order, not by row
    EXPECT_EQ(t[4].y1, yOfRow(1));
}

TEST_F(EngineTest, PageCodesEndPagesAndAskToTurnThePaper) {
    xbp::ScriptedUser s;
    int asked = 0;
    for (int answer : {7, 7, 6}) s.check([&] { ++asked; EXPECT_NE(modalText().find("fertig?|"), std::string::npos); }).answer(answer);
    s.install();
    SheetCanvas c = printerCanvas();
    layout(c, rows({T("Eins", 1, 2, 1), T("Zwei", 1, 5, 1, "B"), T("Drei", 1, 6, 1, "s"),
                    R("", "Z", "nie", 1, "", Value(""), 0, 1, 1), T("Fuenf", 1, 1, 1)}));
    EXPECT_EQ(asked, 3);  // No twice, then Yes
    auto pageOf = [&](const char* t) { return text(t) ? text(t)->page : -1; };
    EXPECT_EQ(pageOf("Eins"), 1);
    EXPECT_EQ(pageOf("Zwei"), 2);  // the B row is drawn on the new page, at its own position
    EXPECT_EQ(text("Zwei")->y1, yOfRow(5));
    EXPECT_EQ(pageOf("Drei"), 3);
    EXPECT_EQ(text("nie"), nullptr);  // a page-break row draws nothing
    EXPECT_EQ(pageOf("Fuenf"), 4);
    EXPECT_EQ(vars::get("nSeitNr").isNil(), true);  // the layout's own page counter is gone
}

TEST_F(EngineTest, FollowHeaderRowsPrintOnTheFirstPageOnlyWhenAsked) {
    for (const char* setting : {"n", "2"}) {
        recorder_.clear();
        vars::assign("cZweiseitjn", Value(setting));
        SheetCanvas c = printerCanvas();
        layout(c, rows({T("A", 1, 5, 1), T("Kopf", 1, 9, 1, "2"), T("B", 1, -1, 0)}));
        bool shown = std::string(setting) == "2";
        EXPECT_EQ(text("Kopf") != nullptr, shown);
        // a skipped header does not move the position
        EXPECT_EQ(text("B")->y1, yOfRow(shown ? 10 : 6)) << setting;
    }
}

TEST_F(EngineTest, ExpressionValuesAreFormattedByVariant) {
    struct Case {
        const char* app;
        std::string printed;
    };
    for (const Case& k : {Case{"test_sheets", " 1234.50"}, Case{"zev_rodod", " 1.234,50"}}) {
        recorder_.clear();
        macro::setAppName(k.app);
        SheetCanvas c = printerCanvas();
        layout(c, rows({R("", "t", "Summe: ", 1, "", Value("&1234.5"), 2, 3, 1),
                        R("", "t", "", 0, "", Value("&'Text'"), 2, -1, 1),
                        R("", "t", "", 0, "", Value("&CToD('17.03.2024')"), 2, -1, 1)}));
        auto t = texts();
        ASSERT_EQ(t.size(), 4u) << k.app;
        EXPECT_EQ(t[0].text, "Summe:");
        EXPECT_EQ(t[1].text, trimRight(k.printed)) << k.app;
        EXPECT_EQ(t[1].x1, xOfCol(7));  // behind the label
        EXPECT_EQ(t[2].text, "Text");
        EXPECT_EQ(t[3].text, "17.03.2024");
    }
}

TEST_F(EngineTest, ARelativeRowWithoutValueTakesNoLine) {
    SheetCanvas c = printerCanvas();
    layout(c, rows({T("A", 1, 5, 1), R("", "t", "", 1, "", Value("&NIL"), 1, -1, 1), T("B", 1, -1, 1),
                    R("", "t", "x", 1, "", Value(true), 1, -1, 1), T("C", 1, -1, 1)}));
    EXPECT_EQ(text("B")->y1, yOfRow(6));
    EXPECT_EQ(text("x"), nullptr);  // a logical value draws nothing, not even the label
    EXPECT_EQ(text("C")->y1, yOfRow(8));
}

TEST_F(EngineTest, StandardFontReplacesEveryUsedSlotAlsoInTheRowsKept) {
    vars::assign("cStandardFont", Value("2"));
    Value sheet = rows({T("A", 1, 1, 1), T("B", 0, 2, 1), R("", "t", "L", 5, "", Value("&'v'"), 7, 3, 1)});
    SheetCanvas c = printerCanvas();
    layout(c, sheet);
    for (const auto& t : texts()) EXPECT_EQ(t.font, "10.ARIAL") << t.text;
    EXPECT_EQ(text("B"), nullptr);
    EXPECT_EQ(rowNum(sheet.at(1), kTFont), 2);
    EXPECT_EQ(rowNum(sheet.at(2), kTFont), 0);
    EXPECT_EQ(rowNum(sheet.at(3), kFFont), 2);
}

TEST_F(EngineTest, NotePrintsInLinesOf60BelowTheMemoRow) {
    SheetCanvas c = printerCanvas();
    layout(c, rows({R("M", "t", "Notizen", 1, "", Value(""), 0, 20, 4), T("Danach", 1, -1, 4),
                    R("m", "t", "", 0, "", Value(""), 0, 40, 4), T("Ende", 1, -1, 4)}));
    auto t = texts();
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[0].text, "Erste Zeile.");
    EXPECT_EQ(t[0].y1, yOfRow(21));
    EXPECT_EQ(t[0].x1, xOfCol(4));
    size_t i = 1;
    for (; t[i].text != "Dritter."; ++i) {
        EXPECT_LE(t[i].text.size(), 60u);
        EXPECT_EQ(t[i].y1, yOfRow(21 + i));
        EXPECT_EQ(t[i].x1, xOfCol(4));
    }
    EXPECT_GE(i, 3u);  // the long paragraph wraps
    EXPECT_EQ(t[i + 1].text, "Danach");
    EXPECT_EQ(t[i + 1].y1, yOfRow(21 + i + 1));
    EXPECT_EQ(text("Ende")->y1, yOfRow(41));  // a memo row with font 0 prints nothing, moves nothing
}

TEST_F(EngineTest, TotalsFollowTheGroupsAndTheCaseAndTheirTwins) {
    vars::assign("nS1", Value(10.0));  // overwritten: every layout starts from 0
    SheetCanvas c = printerCanvas();
    layout(c, rows({R("", "t", "", 0, "", Value("&nS1 := 12.345"), 0, 1, 1),
                    R("", "t", "", 0, "", Value("&nSv := 5"), 0, 1, 1),
                    R("", "t", "", 0, "", Value("&nGS"), 1, 2, 1),
                    R("", "t", "", 0, "", Value("&nGRS"), 1, 3, 1),
                    R("", "t", "", 0, "", Value("&nGRSV"), 1, 4, 1),
                    R("", "t", "", 0, "", Value("&nS1h"), 1, 5, 1)}));
    auto t = texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, "   12.35");  // rounded, the sum of all groups above
    EXPECT_EQ(t[1].text, "  120.50");
    EXPECT_EQ(t[2].text, "  115.50");
    EXPECT_EQ(t[3].text, "   24.14");  // EUR leads: twin = value x factor
}

TEST_F(EngineTest, PageCountRowIsRecordedOnlyInSegmentMode) {
    Value sheet = rows({T("A", 1, 1, 1), T("B", 1, 2, 1, "B"),
                        R("", "3", "", 0, "v", Value("&'Seiten: ' + LTrim(Str(nSeitNr))"), 0, 60, 30, "Seitenn")});
    SheetCanvas c = printerCanvas();
    layout(c, sheet);
    EXPECT_EQ(vars::get("aSeitZ").size(), 0u);
    auto ps = screenSpace();
    ps->setDrawMode(gra::GRA_DM_RETAIN);
    SheetCanvas p = printerCanvas();
    p.draw = ps;
    p.drawFont = std::make_shared<gra::XbpFont>(ps);
    p.segments = Value::array();
    p.segment = ps->segOpen();
    Blatt_Aufbau(p, sheet);
    Value rec = vars::get("aSeitZ");
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec.at(1).n(), 2);
    EXPECT_EQ(rec.at(2).at(2).n(), 60);
    EXPECT_EQ(rec.at(3).str(), "Seiten: 2");
    EXPECT_EQ(rec.at(4).n(), 3);
}

}  // namespace
}  // namespace zev::sheets::test
