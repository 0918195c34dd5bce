// Row codes, ranges, the first area row's style, build order, button actions, entry-field
// bindings and the image painter's placement.
#include <gtest/gtest.h>

#include "masks/bitview_fit.h"
#include "masks/button_rules.h"
#include "masks/control_rules.h"
#include "masks/mask_order.h"
#include "masks/mask_row.h"

using namespace zev::masks;

TEST(MaskRowCodes, EachCodeAndTheIgnoredOnes) {
    const std::pair<const char*, RowCode> cases[] = {
        {"A", RowCode::Area},       {"B", RowCode::Browse},     {"S", RowCode::Column},
        {"s", RowCode::EditColumn}, {"G", RowCode::GroupBox},   {"T", RowCode::Text},
        {"P", RowCode::Button},     {"M", RowCode::Memo},       {"C", RowCode::Get},
        {"N", RowCode::Get},        {"D", RowCode::Get},        {"L", RowCode::Get},
        {"k", RowCode::LeaveMacro}, {"e", RowCode::EditSwitch}, {"U", RowCode::Other},
        {"a", RowCode::Other},      {"K", RowCode::Other},      {"E", RowCode::Other},
        {"", RowCode::Other},       {"CC", RowCode::Other}};
    for (auto [t, code] : cases) EXPECT_EQ(rowCodeOf(t), code) << '"' << t << '"';
}

TEST(MaskRanges, LowerBoundExcludedUpperIncluded) {
    const struct { double pos, from, to; bool in; } cases[] = {
        {0, 0, 299, false}, {1, 0, 299, true},     {299, 0, 299, true},  {300, 0, 299, false},
        {300, 300, 399, false}, {301, 300, 399, true}, {399, 300, 399, true}, {500, 0, 499, false},
        {500, 500, 999, false}, {999, 500, 999, true}};
    for (const auto& c : cases) EXPECT_EQ(inRange(c.pos, c.from, c.to), c.in) << c.pos;
}

TEST(MaskAreaStyle, ZahlFormValues) {
    const struct { const char* zf; const char* farbe; AreaStyle st; } cases[] = {
        {"7.15", "1", {7, 15, {}}},
        {"1005.02", "1", {2, -34, 1005}},
        {"7", "1", {1, -34, {}}},           // no point: the defaults
        {"", "1", {1, -34, {}}},
        {"1001", "1", {1, -34, 1001}},      // bitmap, foreground 1 without a point
        {"15.3", "1", {15, 3, {}}},
        {"16.2", "1", {1, -34, {}}},        // 16 and up to 999: defaults
        {"-3.2", "1", {1, -34, {}}},
        {"7.15", "0", {1, -34, {}}},        // cFarbeBG "0" switches colouring off
        {"1005.02", "0", {1, -34, {}}},
        {"7.15", "", {7, 15, {}}},          // an unset cFarbeBG does not
    };
    for (const auto& c : cases) EXPECT_EQ(areaStyle(c.zf, c.farbe), c.st) << c.zf << " / " << c.farbe;
}

TEST(MaskBuildOrder, AscendingPositionsInRangeEqualPositionsByRecord) {
    const std::vector<RowRef> rows = {{20, 1}, {0, 2}, {5, 3}, {300, 4}, {20, 5}, {299, 6}, {1, 7}};
    EXPECT_EQ(buildOrder(rows, 0, 299), (std::vector<int>{7, 3, 1, 5, 6}));
    EXPECT_EQ(buildOrder(rows, 299, 399), (std::vector<int>{4}));
    EXPECT_TRUE(buildOrder({}, 0, 299).empty());
}

TEST(MaskButtons, CaptionAndProgramChooseTheAction) {
    const struct { const char* caption; const char* prog; ButtonAction a; } cases[] = {
        {"OK", "Foo()", ButtonAction::Ok},      {"ok", "", ButtonAction::Ok},
        {"Ok - Speichern", "", ButtonAction::Ok}, {"oK", "", ButtonAction::Ok},
        {"~OK", "Foo()", ButtonAction::Program}, {"O~K", "", ButtonAction::None},
        {"Suchen", "Foo()", ButtonAction::Program}, {"Suchen", "", ButtonAction::None},
        {"Suchen", "   ", ButtonAction::None},  {"O", "", ButtonAction::None},
        {"Nein OK", "x", ButtonAction::Program}};
    for (const auto& c : cases) EXPECT_EQ(buttonActionFor(c.caption, c.prog), c.a) << c.caption;
}

TEST(MaskButtons, CodeBlockFormOnlyWithBraceFirst) {
    EXPECT_TRUE(isCodeBlockForm("{|| x := 1}"));
    EXPECT_TRUE(isCodeBlockForm("{"));
    EXPECT_FALSE(isCodeBlockForm(" {|| x := 1}"));
    EXPECT_FALSE(isCodeBlockForm("Foo({1})"));
    EXPECT_FALSE(isCodeBlockForm(""));
}

TEST(MaskEntryFields, BindingAndPictureByFieldType) {
    using O = std::optional<std::string>;
    const struct { int y; char type; const char* row; double nFa; const char* pic; GetRule r; } cases[] = {
        {0, 'C', "C", 10, "999", {GetBinding::Array, O{}}},
        {3, 'C', "U", 10, "", {GetBinding::UpperField, O{}}},
        {3, 'C', "C", 10, "@!", {GetBinding::Field, O{}}},       // picture ignored
        {3, 'L', "L", 1, "Y", {GetBinding::Field, O{}}},
        {3, 'N', "N", 5, "", {GetBinding::Field, O{"99.99 Uhr"}}},
        {3, 'N', "N", 4, "", {GetBinding::Field, O{}}},
        {3, 'N', "N", 4, "9999", {GetBinding::Field, O{"9999"}}},
        {3, 'N', "N", 5, "999.9", {GetBinding::Field, O{"999.9"}}},
        {3, 'N', "N", 3, "", {GetBinding::Field, O{"999"}}},
        {3, 'N', "N", 6, "", {GetBinding::Field, O{"999999"}}},
        {3, 'N', "N", 8, "", {GetBinding::Field, O{"99,999.99"}}},
        {3, 'N', "N", 10, "", {GetBinding::Field, O{"9,999,999.99"}}},
        {3, 'N', "U", 5, "", {GetBinding::Field, O{"99.99 Uhr"}}},
        {3, 'D', "D", 8, "", {GetBinding::Field, O{"DD.MM.YYYY"}}},
        {3, 'D', "D", 8, "DD.MM.YY", {GetBinding::Field, O{"DD.MM.YY"}}},
        {3, 'M', "C", 10, "", {GetBinding::None, O{}}},
        {3, 0, "C", 10, "", {GetBinding::None, O{}}}};
    for (const auto& c : cases)
        EXPECT_EQ(getRuleFor(c.y, c.type, c.row, c.nFa, c.pic), c.r) << c.y << c.type << c.nFa << c.pic;
    EXPECT_EQ(staticOptionsFor(0), 6);
    EXPECT_EQ(staticOptionsFor(1), 6);
    EXPECT_EQ(staticOptionsFor(2), 1);
    EXPECT_EQ(staticOptionsFor(5), 1);
}

TEST(BitViewPlacement, WorkedValues) {
    const struct { double w, h, xs, ys; bool autoScale; FRect t; } cases[] = {
        {402, 202, 300, 100, true, {1, 1 + 100.0 / 3, 400, 200 - 100.0 / 3}},
        {402, 202, 100, 200, true, {151, 1, 250, 200}},
        {402, 202, 100, 100, true, {101, 1, 300, 200}},
        {402, 102, 200, 150, true, {1, 1, 400, 300}},   // wider than high: full width, clipped
        {402, 202, 100, 50, false, {151, 76, 250, 125}},
    };
    for (const auto& c : cases) {
        const FRect r = bitmapTarget(c.w, c.h, c.xs, c.ys, c.autoScale);
        EXPECT_NEAR(r.x1, c.t.x1, 1e-9) << c.xs << "x" << c.ys;
        EXPECT_NEAR(r.y1, c.t.y1, 1e-9) << c.xs << "x" << c.ys;
        EXPECT_NEAR(r.x2, c.t.x2, 1e-9) << c.xs << "x" << c.ys;
        EXPECT_NEAR(r.y2, c.t.y2, 1e-9) << c.xs << "x" << c.ys;
    }
    EXPECT_EQ(defaultClip(402, 202), (FRect{1, 1, 401, 201}));
}

TEST(BitViewPlacement, FileKinds) {
    EXPECT_EQ(imageKindOf("bild.jpg"), ImageKind::Bitmap);
    EXPECT_EQ(imageKindOf("BILD.PNG"), ImageKind::Bitmap);
    EXPECT_EQ(imageKindOf("x.gif"), ImageKind::Bitmap);
    EXPECT_EQ(imageKindOf("a.bmp.emf"), ImageKind::Bitmap);  // both endings: a bitmap
    EXPECT_EQ(imageKindOf("a.emf"), ImageKind::Metafile);
    EXPECT_EQ(imageKindOf("a.MET"), ImageKind::Metafile);
    EXPECT_EQ(imageKindOf("a.txt"), ImageKind::None);
    EXPECT_TRUE(areaShowsImage("kreuz.jpg"));
    EXPECT_TRUE(areaShowsImage("kreuz.Bmp"));
    EXPECT_FALSE(areaShowsImage("kreuz.png"));  // the screen builder shows BMP and JPG only
}
