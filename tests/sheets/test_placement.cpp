#include "layout_fixture.h"
#include "sheets/text_placement.h"

namespace zev::sheets::test {
namespace {

class PlacementTest : public LayoutTest {};

TEST_F(PlacementTest, TextRowsAndColumnsBecomePageUnitsAndThePositionMovesBehindTheText) {
    SheetCanvas c = printerCanvas();
    c.col = 10;
    c.row = 5;
    gra::GraPoint pen = FdrG(c, "Name", 1);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_DOUBLE_EQ(texts()[0].y1, 2870 - 235);  // 235 below the upper edge of the printable area
    EXPECT_DOUBLE_EQ(texts()[0].x1, 50 + 250);
    EXPECT_EQ(texts()[0].font, "12.COURIER NEW");
    EXPECT_NEAR(pen.x, 101.6, 0.5);  // four Courier characters of 12 points
    EXPECT_EQ(c.row, 5);
    EXPECT_EQ(c.col, 14);
}

TEST_F(PlacementTest, PositionsFromRow80OnAreDeviceCoordinates) {
    struct Case {
        double col, row, x, y, rowAfter;
    };
    for (const Case& k : {Case{1000, 2500, 1000, 2500, 7}, Case{5, 80, 5, 80, 59}, Case{10, 79.99, 300, 2870 - 3759, 79}}) {
        recorder_.clear();
        SheetCanvas c = printerCanvas();
        c.col = k.col;
        c.row = k.row;
        FdrG(c, "x", 2);
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_DOUBLE_EQ(texts()[0].x1, k.x) << k.row;
        EXPECT_DOUBLE_EQ(texts()[0].y1, k.y) << k.row;
        EXPECT_EQ(c.row, k.rowAfter) << k.row;  // text row of that height, from the upper edge
    }
}

TEST_F(PlacementTest, RulesDrawLinesAndReturnNoAdvance) {
    struct Case {
        std::string text;
        double x1, y1, x2, y2;
    };
    const double y = 2870 - 470, x = 50 + 125;  // row 10, column 5
    for (const Case& k : {Case{"%300", x, y + 23.5, x + 300, y + 23.5}, Case{"|120", x + 12.5, y + 47, x + 12.5, y + 47 - 120},
                          Case{"%", x, y + 23.5, x, y + 23.5}}) {
        recorder_.clear();
        SheetCanvas c = printerCanvas();
        c.col = 5;
        c.row = 10;
        gra::GraPoint pen = FdrG(c, k.text, 1);
        EXPECT_EQ(pen, (gra::GraPoint{0, 0}));
        ASSERT_EQ(lines().size(), 1u) << k.text;
        EXPECT_TRUE(texts().empty());
        auto l = lines()[0];
        EXPECT_DOUBLE_EQ(l.x1, k.x1) << k.text;
        EXPECT_DOUBLE_EQ(l.y1, k.y1) << k.text;
        EXPECT_DOUBLE_EQ(l.x2, k.x2) << k.text;
        EXPECT_DOUBLE_EQ(l.y2, k.y2) << k.text;
        EXPECT_EQ(c.row, 10);
        EXPECT_EQ(c.col, 5);
    }
    // Only the first character decides.
    recorder_.clear();
    SheetCanvas c = printerCanvas();
    FdrG(c, "a%300", 1);
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_TRUE(lines().empty());
}

TEST_F(PlacementTest, OffsetsMoveTextRowsOnlyAndPitchesComeFromTheSettings) {
    vars::assign("cPoffY", Value("20"));
    vars::assign("cPoffX", Value("  7abc"));
    vars::assign("nPpZ", Value(50.0));
    vars::assign("nPpS", Value(30.0));
    SheetCanvas c = printerCanvas();
    c.col = 2;
    c.row = 3;
    FdrG(c, "a", 1);
    c.col = 500;
    c.row = 900;
    FdrG(c, "b", 1);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_DOUBLE_EQ(texts()[0].y1, 2870 - 20 - 150);
    EXPECT_DOUBLE_EQ(texts()[0].x1, 7 + 50 + 60);
    EXPECT_DOUBLE_EQ(texts()[1].y1, 900);
    EXPECT_DOUBLE_EQ(texts()[1].x1, 500);
    // A pitch of 0 is the start-up pitch: nothing divides by 0.
    vars::assign("nPpZ", Value(0));
    vars::assign("nPpS", Value(0));
    vars::assign("cPoffY", Value(""));
    vars::assign("cPoffX", Value());
    c.col = 1;
    c.row = 1;
    FdrG(c, "c", 1);
    EXPECT_DOUBLE_EQ(texts()[2].y1, 2870 - 47);
    EXPECT_DOUBLE_EQ(texts()[2].x1, 50 + 25);
    EXPECT_EQ(c.row, 1);
}

TEST_F(PlacementTest, FontSlotsComeFromTheListOrTheFixedTables) {
    SheetCanvas c = printerCanvas();
    FdrG(c, "a", 1);
    FdrG(c, "b", 7);
    c.fonts = {"8.ARIAL", "", "", "", "", "", "9.COURIER NEW KURSIV"};
    FdrG(c, "c", 1);
    FdrG(c, "d", 2);  // an empty slot of a blank printer record: the fixed table
    FdrG(c, "e", 7);
    ASSERT_EQ(texts().size(), 5u);
    EXPECT_EQ(texts()[0].font, "12.COURIER NEW");
    EXPECT_EQ(texts()[1].font, "12.TIMES NEW ROMAN FETT KURSIV");
    EXPECT_EQ(texts()[2].font, "8.ARIAL");
    EXPECT_EQ(texts()[3].font, "10.ARIAL");
    EXPECT_EQ(texts()[4].font, "9.COURIER NEW KURSIV");
    EXPECT_EQ(c.measureFont->compoundName(), "9.COURIER NEW KURSIV");
    EXPECT_EQ(fixedMeasureFont(7), "12.Times New Roman Fett Kursiv");
    EXPECT_EQ(fixedMeasureFont(2), "10.Arial");
}

TEST_F(PlacementTest, FontOutsideTheSlotsDrawsNothingAndKeepsThePosition) {
    SheetCanvas c = printerCanvas();
    c.col = 3;
    c.row = 4;
    for (int font : {0, 8, -1}) EXPECT_EQ(FdrG(c, "x", font), (gra::GraPoint{0, 0}));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(c.col, 3);
    EXPECT_EQ(c.row, 4);
}

}  // namespace
}  // namespace zev::sheets::test

namespace zev::sheets::test {
namespace {

// The routines as sheet expressions and other subsystems call them: arrays of spaces, fonts,
// paper and the position pair, which is written back.
TEST_F(PlacementTest, RegisteredFormsWorkOnTheArraysOfTheCaller) {
    SheetCanvas c = printerCanvas();
    Value aPS = Value::array({Value(ObjectPtr(c.draw)), Value(ObjectPtr(c.measure))});
    Value aFont = Value::array({Value(ObjectPtr(c.drawFont)), Value(ObjectPtr(c.measureFont))});
    std::vector<Value> paper;
    for (double d : c.paper) paper.emplace_back(d);
    Value aPaper = Value::array(paper);
    Value aPos = Value::array({Value(10), Value(5)});
    Value pen = Functions::call("FdrG", {aPS, aFont, aPaper, aPos, Value("Name"), Value(1), Value::array()});
    EXPECT_NEAR(pen.at(1).n(), 101.6, 0.5);
    EXPECT_EQ(aPos.at(1).n(), 14);
    EXPECT_EQ(aPos.at(2).n(), 5);
    Value rows = Value::array({T("Zeile", 1, 7, 3)});
    Functions::call("Blatt_Aufbau", {aPS, aFont, aPaper, aPos, Value::array(), rows, Value("")});
    ASSERT_NE(text("Zeile"), nullptr);
    EXPECT_EQ(text("Zeile")->y1, yOfRow(7));
    EXPECT_EQ(aPos.at(2).n(), 7);
}

}  // namespace
}  // namespace zev::sheets::test
