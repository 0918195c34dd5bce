// Drawing on a window: inside its paint event straight to the painter; at any other time the
// drawing pass becomes the window's picture, painted at the next paint event.
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <optional>

#include "gra_test_env.h"
#include "platform/gra/pres_space.h"
#include "platform/gra/window_device.h"

namespace zev::gra::test {

namespace {

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// A widget whose paint event draws through a presentation space, as a paint callback does.
class PaintedWidget : public QWidget {
public:
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        WindowPaintScope scope(this, p);
        if (onPaint) onPaint();
    }
};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Lets the event loop run for a moment, so posted repaints are done.
void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    }
}

}  // namespace

using WindowDev = GraFixture;

TEST_F(WindowDev, DrawingOutsidePaintBecomesThePicture) {
    QWidget w;
    w.resize(200, 100);
    XbpPresSpace ps;
    ps.create(windowDevice(&w), std::nullopt, GRA_PU_PIXEL);
    EXPECT_EQ(ps.pageSize(), QSizeF(200, 100));
    ps.setAreaAttrs(AreaAttrs{GRA_CLR_RED});
    ps.box({0, 0}, {50, 20}, GRA_FILL);
    EXPECT_EQ(windowDevice(&w)->passSize(), 1u);
    QCoreApplication::processEvents();  // the pass ends with the turn of the event loop
    EXPECT_EQ(windowDevice(&w)->pictureSize(), 1u);
    const QImage img = w.grab().toImage();
    EXPECT_TRUE(isRed(img.pixel(10, 95)));  // lower left: y upward from the bottom
    EXPECT_FALSE(isRed(img.pixel(10, 5)));
    EXPECT_EQ(rec.ofKind(RecordedItem::Box).at(0).device, "window");
    // The picture stays for later paints (an uncovered window shows it again).
    EXPECT_TRUE(isRed(w.grab().toImage().pixel(10, 95)));
}

// A paint callback that runs for every paint and draws the same picture settles: the same
// pass again asks for no new paint; a changed one does.
TEST_F(WindowDev, SamePictureAgainCausesNoRepaint) {
    QWidget w;
    w.resize(100, 100);
    w.show();
    settle();
    XbpPresSpace ps;
    ps.create(windowDevice(&w), std::nullopt, GRA_PU_PIXEL);
    PaintCounter counter;  // installed after the device's filter, so it sees every paint first
    w.installEventFilter(&counter);
    auto drawPicture = [&](int color) {
        ps.setAreaAttrs(AreaAttrs{color});
        ps.box({0, 0}, {100, 100}, GRA_FILL);
        ps.line({0, 0}, {100, 100});
    };
    drawPicture(GRA_CLR_RED);
    windowDevice(&w)->endPass();
    settle();
    const int afterFirst = counter.paints;
    EXPECT_GE(afterFirst, 1);
    drawPicture(GRA_CLR_RED);
    windowDevice(&w)->endPass();
    settle();
    EXPECT_EQ(counter.paints, afterFirst);
    drawPicture(GRA_CLR_BLUE);
    windowDevice(&w)->endPass();
    settle();
    EXPECT_GT(counter.paints, afterFirst);
}

TEST_F(WindowDev, PaintCallbackDrawsIntoThePaintEvent) {
    PaintedWidget w;
    w.resize(120, 80);
    auto ps = std::make_shared<XbpPresSpace>();
    ps->create(windowDevice(&w), QSizeF(1200, 800), GRA_PU_LOMETRIC);
    ps->setViewPort(GraRect{0, 0, 120, 80});
    int paints = 0;
    w.onPaint = [&] {
        ++paints;
        ps->setAreaAttrs(AreaAttrs{GRA_CLR_RED});
        ps->box({600, 400}, {1200, 800}, GRA_FILL);  // the upper right quarter of the page
    };
    const QImage img = w.grab().toImage();
    EXPECT_GE(paints, 1);
    EXPECT_TRUE(isRed(img.pixel(100, 10)));
    EXPECT_FALSE(isRed(img.pixel(20, 70)));
    EXPECT_EQ(windowDevice(&w)->passSize(), 0u);  // nothing kept from inside the paint
}

// A box filled over the whole window hides everything the pass drew before it, so the picture
// keeps only what follows; a fill that leaves any pixel of the window free keeps all.
TEST_F(WindowDev, AFillOverTheWholeWindowDropsWhatItHides) {
    struct Case {
        const char* what;
        GraRect box;
        int fill, color;
        std::optional<GraRect> clip;
        size_t picture;  // items: two lines before the box, the box, one line after it (and a clip's two)
    };
    const Case cases[] = {
        {"whole window", {0, 0, 200, 100}, GRA_FILL, GRA_CLR_WHITE, {}, 2},
        {"larger than the window (zoomed page)", {-50, -80, 400, 300}, GRA_OUTLINEFILL, GRA_CLR_BLUE, {}, 2},
        {"one pixel short", {0, 0, 200, 99}, GRA_FILL, GRA_CLR_WHITE, {}, 4},
        {"outline only", {0, 0, 200, 100}, GRA_OUTLINE, GRA_CLR_WHITE, {}, 4},
        {"transparent fill", {0, 0, 200, 100}, GRA_FILL, GRA_CLR_TRANSPARENT, {}, 4},
        {"clipped to a part", {0, 0, 200, 100}, GRA_FILL, GRA_CLR_WHITE, GraRect{0, 0, 100, 100}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget w;
        w.resize(200, 100);
        XbpPresSpace ps;
        ps.create(windowDevice(&w), std::nullopt, GRA_PU_PIXEL);
        ps.setLineAttrs(LineAttrs{GRA_CLR_RED});
        ps.line({0, 0}, {200, 100});
        ps.line({0, 100}, {200, 0});
        if (c.clip) ps.clipBox(c.clip);
        ps.setAreaAttrs(AreaAttrs{c.color});
        ps.box({c.box.x1, c.box.y1}, {c.box.x2, c.box.y2}, c.fill);
        if (c.clip) ps.clipBox(std::nullopt);
        ps.line({0, 50}, {200, 50});
        windowDevice(&w)->endPass();
        EXPECT_EQ(windowDevice(&w)->pictureSize(), c.picture);
    }
}

}  // namespace zev::gra::test
