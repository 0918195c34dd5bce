// The page preview control: layout, zoom, scrolling, pages, printing from the preview, the
// letterhead and the refresh after edits.
#include <QImage>
#include <dirent.h>

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/gra/window_device.h"
#include "preview_fixture.h"
#include "sheets/print_job.h"

namespace zev::preview::test {

using namespace zev::xbp;

namespace {

Value scrollEvent(int pos, int cmd) { return Value::array({Value(pos), Value(cmd)}); }

std::vector<double> viewPort(XbpPreview& c) {
    Value v = c.viewPort();
    return {v.at(1).n(), v.at(2).n(), v.at(3).n(), v.at(4).n()};
}

std::vector<std::string> textsOf(const std::vector<gra::RecordedItem>& items) {
    std::vector<std::string> out;
    for (const auto& r : items) out.push_back(r.text);
    return out;
}

}  // namespace

TEST_F(PreviewTest, LayoutFixesTheHeightFromTheWidthAndPlacesTheChildren) {
    struct Case {
        int desktopW, desktopH, width, height;
    } cases[] = {{800, 600, 385, 537}, {1024, 768, 500, 698}};
    for (const Case& k : cases) {
        setDesktopSize({k.desktopW, k.desktopH});
        auto c = makeControl({k.width, 10});
        const double u = k.desktopW / 800.0;
        EXPECT_EQ(c->currentSize().h, k.height) << k.desktopW;
        const int W = c->currentSize().w, H = c->currentSize().h;
        EXPECT_EQ(c->oZoomG->currentPos(), (XbpPoint{int(W - 16 * u), int(H - 20 * u)}));
        EXPECT_EQ(c->oZoomK->currentPos(), (XbpPoint{int(W - 16 * u), int(H - 40 * u)}));
        EXPECT_EQ(c->oNextPage->currentPos(), (XbpPoint{int(60 * u), 0}));
        EXPECT_EQ(c->hScroll()->currentSize(), (XbpSize{int(W - 96 * u), int(16 * u)}));
        EXPECT_EQ(c->view()->currentPos(), (XbpPoint{0, int(16 * u)}));
        EXPECT_EQ(c->view()->currentSize(), (XbpSize{int(W - 16 * u), int(H - 16 * u)}));
        // Page 1 of the rendering is shown at factor 1 with its page-position caption.
        EXPECT_EQ(c->oPagePos->caption().str(), "1/3");
        EXPECT_EQ(c->numPages(), 3);
        EXPECT_EQ(c->segmentsP.size(), 3u);
        EXPECT_TRUE(c->segmentsP.at(1).isNil());
    }
}

TEST_F(PreviewTest, ZoomChangesOnlyTheViewportAndNeverGoesBelowOne) {
    auto c = makeControl();
    const XbpSize v = c->view()->drawingArea()->currentSize();
    EXPECT_EQ(viewPort(*c), (std::vector<double>{0, 0, double(v.w), double(v.h)}));
    EXPECT_EQ(c->hScroll()->range(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(c->hScroll()->scrollBoxSize(), v.w);
    const size_t rendersBefore = renders.size();

    c->oZoomK->activate({}, {});
    EXPECT_DOUBLE_EQ(c->zoomFactor(), 1);
    for (int i = 0; i < 3; ++i) c->oZoomG->activate({}, {});
    EXPECT_NEAR(c->zoomFactor(), 1.03, 1e-9);
    EXPECT_EQ(c->hScroll()->range().second, int(v.w * 1.03 - v.w));
    EXPECT_EQ(c->vScroll()->range().second, int(v.h * 1.03 - v.h));
    // Zoomed, the page keeps its top left corner in view: the viewport grows downwards.
    const auto vp = viewPort(*c);
    EXPECT_DOUBLE_EQ(vp[0], 0);
    EXPECT_NEAR(vp[3], v.h, 1e-6);
    EXPECT_NEAR(vp[2] - vp[0], v.w * 1.03, 1e-6);
    EXPECT_EQ(renders.size(), rendersBefore) << "zoom must not lay the sheet out again";
}

TEST_F(PreviewTest, ScrollStepsStayInsideTheRange) {
    auto c = makeControl();
    c->zoom(Value(2.0));
    auto& bar = *c->hScroll();
    const int top = bar.range().second;
    const int box = bar.scrollBoxSize();
    ASSERT_GT(top, 0);
    // At 0 a step back reported at 0 does nothing.
    c->hScroll(scrollEvent(0, XBPSB_PREVPOS), {});
    EXPECT_EQ(bar.getData(), 0);
    // A fine step forward moves a tenth of the box; a step back from below a step lands on 0.
    c->hScroll(scrollEvent(1, XBPSB_NEXTPOS), Value(true));
    EXPECT_EQ(bar.getData(), box / 10);
    c->hScroll(scrollEvent(1, XBPSB_PREVPOS), {});
    EXPECT_EQ(bar.getData(), 0);
    // Forward never passes the end.
    for (int i = 0; i < 5; ++i) c->hScroll(scrollEvent(1, XBPSB_NEXTPOS), {});
    EXPECT_EQ(bar.getData(), top);
    // Tracking and end of scrolling change nothing; a page click takes the reported position.
    c->hScroll(scrollEvent(5, XBPSB_SLIDERTRACK), {});
    c->hScroll(scrollEvent(5, XBPSB_ENDSCROLL), {});
    EXPECT_EQ(bar.getData(), top);
    c->hScroll(scrollEvent(7, XBPSB_PREVPAGE), {});
    EXPECT_EQ(bar.getData(), 7);
    // The vertical bar moves the page up: position 0 shows its top.
    c->vScroll(scrollEvent(top, XBPSB_ENDTRACK), {});
    const XbpSize v = c->view()->drawingArea()->currentSize();
    EXPECT_NEAR(viewPort(*c)[1], c->vScroll()->getData() - (2.0 * v.h - v.h), 1e-6);
    // Scrolled to the right end, zooming back to 1 puts the page at x = 0.
    c->hScroll(scrollEvent(top, XBPSB_ENDTRACK), {});
    c->zoom(Value(1.0));
    EXPECT_DOUBLE_EQ(viewPort(*c)[0], 0);
}

TEST_F(PreviewTest, PagesStepWithinTheSheetAndRefreshShowsTheLastPage) {
    auto c = makeControl();
    c->drawPrevPage();
    EXPECT_EQ(c->pageNo(), 1);
    c->oNextPage->activate({}, {});
    EXPECT_EQ(c->oPagePos->caption().str(), "2/3");
    c->UPDATE();
    EXPECT_EQ(c->pageNo(), 3);
    EXPECT_EQ(c->oPagePos->caption().str(), "3/3");
    c->drawNextPage();
    EXPECT_EQ(c->pageNo(), 3);
    c->oPrevPage->activate({}, {});
    EXPECT_EQ(c->oPagePos->caption().str(), "2/3");

    pages = 0;
    c->UPDATE();
    EXPECT_EQ(c->oPagePos->caption().str(), "0/0");
    recorder.clear();
    c->print();
    EXPECT_TRUE(recorder.ofKind(gra::RecordedItem::StartDoc).empty()) << "no pages, no print job";
}

// The refresh draws every page in turn and the last one stays visible: the view keeps that
// page alone as its picture, so it paints one page, and its repaint callback, drawing the
// same page again, leaves the picture as it is.
TEST_F(PreviewTest, TheRefreshedViewKeepsOnlyTheVisiblePage) {
    pages = 11;
    auto c = makeControl();
    auto dev = gra::windowDevice(c->view()->drawingArea()->widget());
    c->UPDATE();
    dev->endPass();
    const size_t shown = dev->pictureSize();
    c->drawPage(Value(11));
    EXPECT_EQ(dev->passSize(), shown) << "the picture is page 11 as drawn alone";
    dev->endPass();
    c->drawPage();  // the repaint callback
    EXPECT_EQ(dev->passSize(), shown);
    dev->endPass();
    EXPECT_EQ(dev->pictureSize(), shown);
}

TEST_F(PreviewTest, PrintButtonsPrintOnePageOrAllInOneJobAndRenderThePrinterPagesOnce) {
    auto c = makeControl();
    recorder.clear();
    c->print();
    EXPECT_EQ(recorder.ofKind(gra::RecordedItem::StartDoc).size(), 1u);
    EXPECT_EQ(recorder.ofKind(gra::RecordedItem::NewPage).size(), 2u);
    EXPECT_EQ(recorder.ofKind(gra::RecordedItem::EndDoc).size(), 1u);
    auto texts = printed();
    ASSERT_EQ(texts.size(), 3u);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(texts[p - 1].text, "Seite " + std::to_string(p));
        EXPECT_EQ(texts[p - 1].page, p);
    }
    const auto printerRenders = std::count(renders.begin(), renders.end(), c->printerSpace().get());
    EXPECT_EQ(printerRenders, 1);

    recorder.clear();
    c->print(Value(2));
    EXPECT_EQ(textsOf(printed()), std::vector<std::string>{"Seite 2"});
    EXPECT_EQ(std::count(renders.begin(), renders.end(), c->printerSpace().get()), 1)
        << "printing again without an edit replays the printer pages";
    c->UPDATE();
    c->print(Value(1));
    EXPECT_EQ(std::count(renders.begin(), renders.end(), c->printerSpace().get()), 2)
        << "after a refresh the printer pages are rendered again";
}

TEST_F(PreviewTest, LetterheadLiesUnderEveryShownAndPrintedPage) {
    QImage img(20, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(QString::fromStdString(dir() + "/kopf.bmp"), "BMP"));
    // The editor pads the setting to 100 characters; the name is completed with ".BMP".
    vars::assign("cBriefKopf", Value(std::string("kopf") + std::string(96, ' ')));
    auto c = makeControl();
    recorder.clear();
    c->drawPage(Value(2));
    ASSERT_FALSE(recorder.items.empty());
    // Filled page, letterhead, then the page's segment.
    EXPECT_EQ(recorder.items[0].kind, gra::RecordedItem::Box);
    EXPECT_EQ(recorder.items[1].kind, gra::RecordedItem::Bitmap);
    EXPECT_EQ(recorder.items[1].file, "kopf.BMP");
    EXPECT_EQ(recorder.items.back().text, "Seite 2");

    recorder.clear();
    c->print();
    EXPECT_EQ(printed(gra::RecordedItem::Bitmap).size(), 3u);
    // A page outside the sheet shows only the letterhead.
    recorder.clear();
    c->drawPage(Value(0));
    EXPECT_EQ(recorder.ofKind(gra::RecordedItem::Bitmap).size(), 1u);
    EXPECT_TRUE(recorder.ofKind(gra::RecordedItem::Text).empty());

    vars::assign("cBriefKopf", Value("nein"));
    recorder.clear();
    c->drawPage();
    EXPECT_TRUE(recorder.ofKind(gra::RecordedItem::Bitmap).empty());
}

namespace {

// The box {left, top, right, bottom} in pixels of the red pixels of page 1 of a PDF
// rendered at 72 dpi (one pixel a point); all -1 when there is none.
std::vector<int> redBox(const std::string& pdf) {
    const std::string png = pdf + "-page";
    if (std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile -png '" + pdf + "' '" + png + "'").c_str()) != 0) return {};
    QImage img(QString::fromStdString(png + ".png"));
    std::vector<int> box{-1, -1, -1, -1};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 200 || c.green() > 60 || c.blue() > 60) continue;
            box = box[0] < 0 ? std::vector<int>{x, y, x, y}
                             : std::vector<int>{std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                                                std::max(box[3], y)};
        }
    return box;
}

std::vector<std::string> pdfsIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string n = e->d_name; n.starts_with("druck-") && n.ends_with(".pdf")) out.push_back(dir + "/" + n);
        ::closedir(d);
    }
    return out;
}

}  // namespace

// "Ende+Druck" (the print job), "Druck Alles" and the preview put the letterhead over the
// same rectangle: the full width of the paper at its top edge with the bitmap's
// proportions, in coordinates from the printable area's corner.
TEST_F(PreviewTest, TheLetterheadStandsInOnePlaceInThePreviewAndInBothPrints) {
    QImage img(40, 56, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(dir() + "/kopf.bmp"), "BMP"));
    vars::assign("cBriefKopf", Value("kopf"));
    pages = 1;
    auto c = makeControl();
    recorder.clear();
    c->drawPage();
    c->print();
    sheets::BlattDruck(rows({row("", "t", "", "Text", 1, "", "", 0, 5, 5)}), Value(), "", Value::array());
    const auto bitmaps = recorder.ofKind(gra::RecordedItem::Bitmap);
    ASSERT_EQ(bitmaps.size(), 3u);
    EXPECT_EQ(bitmaps[0].device, "window");
    for (const auto& b : bitmaps)
        EXPECT_EQ((std::vector<double>{b.x1, b.y1, b.x2, b.y2}), (std::vector<double>{-50, -20, 2050, 2920})) << b.device;
    // On paper (A4, 595 x 842 points at one pixel a point) both prints show it from edge to
    // edge at the top, 40 x 56 pixels at 14.9 points each: 833 points high.
    const auto files = pdfsIn(dir());
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files) {
        const std::vector<int> box = redBox(f);
        ASSERT_EQ(box.size(), 4u) << f;
        EXPECT_NEAR(box[0], 0, 1) << f;
        EXPECT_NEAR(box[1], 0, 1) << f;
        EXPECT_NEAR(box[2], 594, 1) << f;
        EXPECT_NEAR(box[3], 833, 1) << f;
    }
}

TEST_F(PreviewTest, WithoutThePreviewSwitchTheControlIsAnEmptyFrame) {
    vars::assign("lVor", Value(false));
    auto c = makeControl();
    EXPECT_TRUE(c->childList().empty());
    EXPECT_FALSE(c->printer);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(c->currentSize(), (XbpSize{385, 570}));
    c->print();
    EXPECT_TRUE(recorder.ofKind(gra::RecordedItem::StartDoc).empty());
}

TEST_F(PreviewTest, PagePositionButtonOnlyTellsThatJumpingIsMissing) {
    auto c = makeControl();
    ScriptedUser s;
    s.answer(1);
    s.install();
    c->oPagePos->activate({}, {});
    EXPECT_EQ(c->pageNo(), 1);
    EXPECT_TRUE(s.done());
}

}  // namespace zev::preview::test
