// The layout drawing of mask and sheet rows, read on the recording device.
#include <QSizeF>
#include <tuple>

#include "admin/layout_drawing.h"
#include "admin_fixture.h"
#include "platform/gra/recorder.h"
#include "platform/gra/simple_devices.h"

namespace zev::admin::testing {
namespace {

struct Box {
    double x1, y1, x2, y2;
    int colour;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "{" << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2 << " c" << b.colour << "}";
}

class LayoutDrawing : public AdminTest {
protected:
    // Draws with fn on a fresh space and answers the boxes drawn (all filled and outlined).
    template <class Fn>
    std::vector<Box> boxes(Fn fn) {
        gra::Recorder rec;
        rec.install();
        gra::XbpPresSpace ps;
        ps.create(std::make_shared<gra::RecordingDevice>(), QSizeF(770, 530));
        fn(ps);
        std::vector<Box> out;
        for (const auto& r : rec.ofKind(gra::RecordedItem::Box)) {
            EXPECT_EQ(r.fill, 3);
            out.push_back({r.x1, r.y1, r.x2, r.y2, r.color});
        }
        return out;
    }
    void maskFixture() {
        // pos type name text  SPAT ZEIT BRT HOT  SPAF ZEIF BRF HOF
        makeTable("m", kMaskHeader,
                  {"0\tC\tNAME\t\t1\t1\t1\t1\t1\t1\t1\t1",            // position 0: outside 1-499
                   "1\tA\t\t\t5\t288\t390\t248\t0\t0\t0\t0",          // area: base line 248-35
                   "2\tC\tNAME\tName\t10\t1\t60\t20\t80\t1\t100\t20",  // row 1 on the base line
                   "3\tN\tNR\tNr\t10\t0\t60\t20\t80\t-1\t50\t20",      // label same row, field one lower
                   "4\tP\tX()\tOK\t10\t-0.5\t60\t20\t80\t0.5\t40\t20", // half rows
                   "5\tT\t\tText\t10\t100\t60\t20\t80\t2\t40\t20",     // text label at absolute y
                   "6\tM\tNOTIZ\tNotiz\t10\t50\t60\t20\t80\t3\t40\t20",// memo label absolute, field relative
                   "7\tB\t\t\t10\t30\t60\t20\t80\t40\t40\t20",         // other code: both absolute
                   "500\tC\tNAME\t\t1\t1\t1\t1\t1\t1\t1\t1"});         // beyond 499
        open(16, "m");
    }
};

TEST_F(LayoutDrawing, MaskRowsInTheEditorRange) {
    maskFixture();
    rdd::WorkArea& a = rdd::workspace().area(16);
    a.goTo(4);
    const auto got = boxes([](gra::XbpPresSpace& ps) { EXPECT_TRUE(Zeichnen(ps, 16, 1, 499)); });
    const std::vector<Box> want = {
        {0, 0, 0, 0, 0},              {5, 288, 395, 536, -2},      // the area at the page origin
        {85, 501, 185, 521, 0},       {15, 501, 75, 521, 15},      // inside the area: +(5, 288)
        {85, 476, 135, 496, 0},       {15, 501, 75, 521, 15},      // label row kept, field -1 row
        {85, 488.5, 125, 508.5, 0},   {15, 488.5, 75, 508.5, 7},   // +0.5 from 188 / -0.5 from 213
        {85, 476, 125, 496, 0},       {15, 388, 75, 408, -2},      // text label at y 100
        {85, 451, 125, 471, 0},       {15, 338, 75, 358, 15},      // memo label at y 50
        {85, 328, 125, 348, 0},       {15, 318, 75, 338, -2},      // browse: absolute rows
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(a.recNo(), 4u);
}

TEST_F(LayoutDrawing, WholeRangeByDefaultAndScaled) {
    maskFixture();
    // Without a range positions 0 and 500 are drawn as well.
    EXPECT_EQ(boxes([](gra::XbpPresSpace& ps) { Zeichnen(ps, 16); }).size(), 18u);
    // At 1600 pixels every design value doubles.
    xbp::setDesktopSize({1600, 1200});
    const auto got = boxes([](gra::XbpPresSpace& ps) { Zeichnen(ps, 16, 1, 2); });
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1], (Box{10, 576, 790, 1072, -2}));
    EXPECT_EQ(got[2], (Box{170, 1002, 370, 1042, 0}));
}

TEST_F(LayoutDrawing, EmptyTableDrawsNothingAndNoNotifications) {
    makeTable("m", kMaskHeader, {});
    rdd::WorkArea& a = open(16, "m");
    EXPECT_TRUE(boxes([](gra::XbpPresSpace& ps) { EXPECT_TRUE(Zeichnen(ps, 16, 1, 499)); }).empty());
    EXPECT_FALSE(a.notifier().suspended());
}

TEST_F(LayoutDrawing, SheetRowsWithRunningRowAndColumn) {
    // SEITE NA PROMPT TEXT TFONT BEREICH FELD FFONT ZEILE SPALTE
    makeTable("s", kSheetHeader,
              {"\tt\t\t\t\t\t\t\t0\t0",        // relative, before nZei/nSpa exist: row 0, column 0
               "\tt\t\tName\t\t\t\t\t5\t10",   // text: red box, then the neutral one 27.5 columns on
               "\tf\t\t\t\t\tname\t\t0\t-2",   // same row, two columns after the advanced column
               "\tf\t\t\t\t\tname\t\t-1\t3"}); // one row further, absolute column
    open(20, "s");
    const auto got = boxes([](gra::XbpPresSpace& ps) { EXPECT_TRUE(Zeichnen2(ps, 20)); });
    const double r = 3.625;
    const std::vector<Box> want = {
        {0, 0, 25, r, 7},
        {25, 5 * r, 50, 6 * r, 2},           {93.75, 5 * r, 118.75, 6 * r, 7},
        {98.75, 5 * r, 123.75, 6 * r, 7},
        {7.5, 6 * r, 32.5, 7 * r, 7},
    };
    EXPECT_EQ(got, want);
    EXPECT_DOUBLE_EQ(vars::get("nZei").n(), 6);
    EXPECT_DOUBLE_EQ(vars::get("nSpa").n(), 3);
}

}  // namespace
}  // namespace zev::admin::testing
