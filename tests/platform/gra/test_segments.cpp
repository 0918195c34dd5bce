// Retained segments: retain only, draw and retain, reopen and append, replay on any device.
#include "gra_test_env.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/gra_values.h"
#include "platform/gra/printer.h"
#include "platform/gra/segments.h"
#include "platform/gra/simple_devices.h"
#include "platform/rt/functions.h"

namespace zev::gra::test {

namespace {
Value pt(double x, double y) { return Value::array({Value(x), Value(y)}); }
}  // namespace

class Segments : public GraFixture {
protected:
    void SetUp() override {
        GraFixture::SetUp();
        registerGraFunctions();
        screen = std::make_shared<RecordingDevice>();
        ps = std::make_shared<XbpPresSpace>();
        ps->create(screen, QSizeF(2000, 2870), GRA_PU_LOMETRIC);
        psv = Value(ObjectPtr(ps));
    }
    int open(int reopen = 0) {
        return static_cast<int>(Functions::call("GraSegOpen", {psv, Value(1), reopen ? Value(reopen) : Value()}).n());
    }
    void text(double x, double y, const std::string& s) { Functions::call("GraStringAt", {psv, pt(x, y), Value(s)}); }

    std::shared_ptr<RecordingDevice> screen;
    std::shared_ptr<XbpPresSpace> ps;
    Value psv;
};

// The preview's way: pages recorded in retain-only mode, one segment per page, then the
// page-count row appended to every page by reopening its segment.
TEST_F(Segments, RetainOnlyRecordsPagesAndReopenAppends) {
    EXPECT_EQ(Functions::call("GraSegDrawMode", {psv, Value(GRA_DM_RETAIN)}).n(), GRA_DM_DRAWANDRETAIN);
    std::vector<int> pages;
    for (int p = 1; p <= 3; ++p) {
        const int id = open();
        ASSERT_GT(id, 0);
        text(100, 2000, "Seite " + std::to_string(p));
        Functions::call("GraLine", {psv, pt(100, 1990), pt(500, 1990)});
        Functions::call("GraSegClose", {psv});
        pages.push_back(id);
    }
    EXPECT_TRUE(rec.items.empty());  // nothing shown while only retaining
    EXPECT_TRUE(screen->items.empty());
    for (int id : pages) {
        EXPECT_EQ(open(id), id);
        text(1800, 100, "von 3");
        Functions::call("GraSegClose", {psv});
    }
    Functions::call("GraSegDrawMode", {psv, Value(GRA_DM_DRAWANDRETAIN)});

    EXPECT_TRUE(Functions::call("GraSegDraw", {psv, Value(pages[1])}).l());
    ASSERT_EQ(rec.items.size(), 3u);
    EXPECT_EQ(rec.items[0].text, "Seite 2");
    EXPECT_EQ(rec.items[1].kind, RecordedItem::Line);
    EXPECT_EQ(rec.items[2].text, "von 3");
    EXPECT_EQ(rec.items[2].x1, 1800);
    for (const auto& r : rec.items) EXPECT_EQ(r.segment, pages[1]);
}

TEST_F(Segments, DrawAndRetainShowsAndKeeps) {
    const int id = open();
    text(10, 10, "sofort");
    Functions::call("GraSegClose", {psv});
    ASSERT_EQ(rec.items.size(), 1u);
    EXPECT_EQ(rec.items[0].segment, 0);
    ps->segDraw(id);
    ASSERT_EQ(rec.items.size(), 2u);
    EXPECT_EQ(rec.items[1].text, "sofort");
    EXPECT_EQ(rec.items[1].segment, id);
}

// A segment recorded on the screen space is printed by configuring the space to the
// printer: replay on any device, one page per segment.
TEST_F(Segments, ReplayOnAnotherDeviceAndOnAnotherSpace) {
    ps->setDrawMode(GRA_DM_RETAIN);
    const int p1 = open();
    text(200, 2500, "Erste Seite");
    ps->segClose();
    const int p2 = open();
    text(200, 2500, "Zweite Seite");
    ps->segClose();
    ps->setDrawMode(GRA_DM_DRAWANDRETAIN);

    auto printer = std::make_shared<XbpPrinter>();
    ASSERT_TRUE(printer->create());  // no system printers: the PDF printer
    ps->configure(printer);
    printer->startDoc("Vorschau");
    ps->segDraw(p1);
    printer->newPage();
    // Another space on the same printer replays the first space's segment.
    XbpPresSpace other;
    other.create(printer, QSizeF(2000, 2870), GRA_PU_LOMETRIC);
    EXPECT_TRUE(other.segDraw(p2));
    printer->endDoc();

    const auto texts = rec.ofKind(RecordedItem::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].page, 1);
    EXPECT_EQ(texts[1].page, 2);
    EXPECT_EQ(texts[1].device, "printer");
    const std::string pdf = pdfText(printer->outputFile());
    const size_t ff = pdf.find('\f');
    ASSERT_NE(ff, std::string::npos);
    EXPECT_LT(pdf.find("Erste Seite"), ff);
    EXPECT_GT(pdf.find("Zweite Seite"), ff);

    // Detached again, the space keeps its segments and draws nothing.
    ps->configure(nullptr);
    rec.clear();
    EXPECT_TRUE(ps->segDraw(p1));
    EXPECT_TRUE(rec.items.empty());
}

TEST_F(Segments, OpenCloseDestroyRules) {
    const int id = open();
    EXPECT_EQ(open(), 0);  // one open segment per space
    EXPECT_TRUE(Functions::call("GraSegClose", {psv}).l());
    EXPECT_FALSE(Functions::call("GraSegClose", {psv}).l());
    EXPECT_FALSE(Functions::call("GraSegDraw", {psv, Value(0)}).l());  // 0 = no segment
    EXPECT_EQ(open(9999), id + 1);  // an unknown id opens a new segment
    ps->segClose();
    Functions::call("GraSegDestroy", {psv, Value(id)});
    EXPECT_FALSE(Functions::call("GraSegDraw", {psv, Value(id)}).l());
    EXPECT_TRUE(SegmentStore::exists(id + 1));
    Functions::call("GraSegDestroy", {psv});
    EXPECT_FALSE(SegmentStore::exists(id + 1));
}

// Replaying a segment into an open segment copies its items (and does not loop on itself).
TEST_F(Segments, ReplayIntoOpenSegmentCopies) {
    ps->setDrawMode(GRA_DM_RETAIN);
    const int a = open();
    text(1, 1, "a");
    ps->segClose();
    EXPECT_EQ(open(a), a);
    ps->segDraw(a);
    ps->segClose();
    EXPECT_EQ(SegmentStore::items(a).size(), 2u);
}

TEST_F(Segments, SpaceDestructionReleasesItsSegments) {
    int id = 0;
    {
        XbpPresSpace tmp;
        tmp.create(screen, QSizeF(100, 100), GRA_PU_LOMETRIC);
        id = tmp.segOpen();
        tmp.segClose();
        EXPECT_TRUE(SegmentStore::exists(id));
    }
    EXPECT_FALSE(SegmentStore::exists(id));
}

}  // namespace zev::gra::test
