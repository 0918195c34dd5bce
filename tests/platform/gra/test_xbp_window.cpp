// A presentation space on a window part of the GUI layer: its paint callback (run through
// the event queue) draws the picture, which the window shows; the callback settles.
#include <QImage>

#include "../xbp/xbp_test_support.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/window_device.h"
#include "platform/rt/functions.h"

namespace zev::gra::test {

using xbp::testing::XbpTest;

class XbpWindow : public XbpTest {};

TEST_F(XbpWindow, PaintCallbackPictureIsShownAndSettles) {
    registerGraFunctions();
    auto dlg = makeDialog({100, 100}, {300, 200});
    auto da = dlg->drawingArea();
    const Value area{ObjectPtr(da)};
    const Value ps = Functions::call("XbpPresSpace", {}).obj()->send("new", {});
    ps.obj()->send("create", {area, Value::array({Value(1000), Value(1000)}), Value(GRA_PU_LOMETRIC)});
    QWidget* w = da->widget();
    ASSERT_TRUE(w);
    ps.obj()->send("setViewPort", {Value::array({Value(0), Value(0), Value(w->width()), Value(w->height())})});
    int calls = 0;
    da->setSlot(xbp::Slot::Paint, makeBlock([&](Args&) {
                    ++calls;
                    Functions::call("GraSetAttrArea", {ps, Value::array({Value(GRA_CLR_RED)})});
                    Functions::call("GraBox", {ps, Value::array({Value(0), Value(0)}),
                                               Value::array({Value(500), Value(500)}), Value(GRA_FILL)});
                    return Value();
                }));
    w->update();
    for (int i = 0; i < 5; ++i) drain(3);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 3);  // a callback per paint, but the same picture asks for no new paint
    const int settled = calls;
    drain(5);
    EXPECT_EQ(calls, settled);
    const QImage img = w->grab().toImage();
    // The lower left quarter of the page: lower left of the drawing area.
    EXPECT_GT(qRed(img.pixel(10, img.height() - 10)), 200);
    EXPECT_LT(qGreen(img.pixel(10, img.height() - 10)), 60);
    EXPECT_GT(qGreen(img.pixel(img.width() - 10, 10)), 100);
}

}  // namespace zev::gra::test
