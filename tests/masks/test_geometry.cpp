// Geometry of the mask build: scaling by nV with truncation, the two row tracks, the
// row base nBo, fonts by desktop width, and the mask window's simpler scheme.
#include <gtest/gtest.h>

#include "masks/mask_geometry.h"

using namespace zev::masks;

TEST(MaskScale, RectangleRowAt800And1024) {
    struct Case { int width; Rect expect; };
    for (const Case& c : {Case{800, {10, 20, 100, 25}}, Case{1024, {12, 25, 128, 32}},
                          Case{640, {8, 16, 80, 20}}, Case{1280, {16, 32, 160, 40}}}) {
        EXPECT_EQ(Scale(c.width).rect(10, 20, 100, 25), c.expect) << c.width;
    }
}

TEST(MaskScale, CutsTowardsZeroWithoutLosingWholeValues) {
    const Scale s1024(1024);
    EXPECT_EQ(s1024.s(100), 128);   // exactly 128, never 127.99...
    EXPECT_EQ(s1024.s(625), 800);
    EXPECT_EQ(s1024.s(7), 8);       // 8.96
    EXPECT_EQ(s1024.s(-7), -8);     // towards zero
    EXPECT_EQ(Scale(1000).s(25), 31);  // 31.25
    EXPECT_DOUBLE_EQ(Scale(1024).nV(), 1.28);
}

TEST(MaskGeometryTracks, StartBaseFollowsDesktopHeight) {
    EXPECT_DOUBLE_EQ(MaskGeometry(800, 600, 25).nBo(), 510);
    EXPECT_DOUBLE_EQ(MaskGeometry(1024, 768, rowHeightFor(1024)).nBo(), 768 - 115.2);
    EXPECT_DOUBLE_EQ(rowHeightFor(1024), 32);
    EXPECT_DOUBLE_EQ(rowHeightFor(800), 25);
}

TEST(MaskGeometryTracks, AbsoluteAndRelativeRowsInAnArea) {
    struct Step { double z; Track t; double y800; double y1024; };
    // Area of height 400: nBo = 400 - 35 x nV (365 at 800, 355.2 at 1024).
    const Step steps[] = {
        {1, Track::Field, 365, 355.2},          // row 1 at nBo
        {1, Track::Label, 365, 355.2},          // the label track is separate
        {2, Track::Field, 340, 323.2},          // one row lower
        {0, Track::Field, 340, 323.2},          // same row as the previous field
        {-1, Track::Field, 315, 291.2},         // one row down from the previous field
        {-0.5, Track::Field, 302.5, 275.2},     // fractions allowed
        {0, Track::Label, 365, 355.2},          // label track still on its row 1
        {3, Track::Label, 315, 291.2},
        {-1, Track::Label, 290, 259.2},
    };
    for (int width : {800, 1024}) {
        MaskGeometry g(width, width * 3 / 4, rowHeightFor(width));
        g.baseFromArea(400);
        for (const Step& s : steps) {
            const double expect = width == 800 ? s.y800 : s.y1024;
            EXPECT_NEAR(g.rowY(s.z, s.t), expect, 1e-9) << "width " << width << " z " << s.z;
        }
    }
}

TEST(MaskGeometryTracks, RowBaseOfTextRowsIsTheLastButtonMemoOrEntryBase) {
    MaskGeometry g(800, 600, 25);
    EXPECT_DOUBLE_EQ(g.rowY(1, Track::Label), 510);  // text before any area: desktop base
    g.baseFromArea(300);                             // an entry row in the first area
    g.rowY(1, Track::Field);
    // A second area starts: a text row there keeps the base of the first area's last row.
    EXPECT_DOUBLE_EQ(g.rowY(2, Track::Label), 265 + 25 - 50);
}

TEST(MaskGeometryTracks, RelativeRowOpeningItsTrackCountsFromRowOne) {
    MaskGeometry g(800, 600, 25);
    g.baseFromArea(200);
    EXPECT_FALSE(g.previous(Track::Field).has_value());
    EXPECT_DOUBLE_EQ(g.rowY(-1, Track::Field), 165 - 25);
}

TEST(MaskFonts, DialogFontByDesktopWidth) {
    const std::pair<int, const char*> cases[] = {
        {1280, "12.Arial"}, {1200, "10.Arial"}, {1024, "10.Arial"}, {1000, "8.Arial"},
        {800, "8.Arial"},   {750, "7.Arial"},   {640, "7.Arial"}};
    for (auto [w, font] : cases) EXPECT_EQ(dialogFontFor(w), font) << w;
}

TEST(MaskFonts, LabelFontByScale) {
    const std::pair<int, const char*> cases[] = {
        {800, "8.Arial"}, {801, "10.Arial"}, {1024, "10.Arial"}, {1200, "10.Arial"},
        {1201, "12.Arial"}, {1280, "12.Arial"}, {640, "8.Arial"}};
    for (auto [w, font] : cases) EXPECT_EQ(labelFontFor(w), font) << w;
    EXPECT_TRUE(smallDesktop(800));
    EXPECT_FALSE(smallDesktop(1024));
}

TEST(MWinGeometryRows, RowsCountFromTheTopOfTheWindow) {
    const MWinGeometry g800(800, 400);
    EXPECT_DOUBLE_EQ(g800.nBo(), 350);
    EXPECT_EQ(g800.nBz(), 25);
    EXPECT_EQ(g800.rowRect(10, 1, 100, 20), (Rect{10, 350, 100, 20}));
    EXPECT_EQ(g800.rowRect(10, 2.5, 100, 20), (Rect{10, 312.5, 100, 20}));
    // No relative rows: a row value 0 is one row above row 1.
    EXPECT_EQ(g800.rowRect(10, 0, 100, 20), (Rect{10, 375, 100, 20}));
    const MWinGeometry g1000(1000, 400);
    EXPECT_EQ(g1000.nBz(), 31);  // Int(31.25)
    EXPECT_EQ(g1000.rowRect(10, 2, 100, 20), (Rect{12, 350 + 31 - 62, 125, 25}));
    EXPECT_EQ(g1000.element(10, 20, 100, 25), (Rect{12, 25, 125, 31}));
}
