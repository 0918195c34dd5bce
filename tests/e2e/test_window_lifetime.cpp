// Closed windows are freed: a destroyed window releases its get controller, its shortcut
// list and its cargo links, and a font does not keep its presentation space alive, so the
// objects that point at each other are gone once nobody else holds them.
#include <QCoreApplication>

#include "e2e_fixture.h"
#include "editctl/scmanager.h"
#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "masks/ovdialog.h"
#include "platform/gra/pres_space.h"
#include "platform/gra/xbp_font.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpdialog.h"

namespace zev::e2e {
namespace {

using namespace zev::xbp;

Value obj(const ObjectPtr& p) { return p ? Value(p) : Value(); }

// Lets Qt delete the widgets of destroyed parts.
void flushDeletes() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class WindowLifetime : public E2eTest {
protected:
    // A dialog with two entry fields and a push button with a shortcut in its caption.
    template <class Dialog>
    std::shared_ptr<Dialog> makeDialog() {
        auto dlg = XbpPart::make<Dialog>();
        dlg->init(obj(AppDesktop()), {}, pointValue({100, 100}), sizeValue({400, 300}), {}, Value(true));
        dlg->create();
        for (int i = 0; i < 2; ++i) {
            auto g = editctl::XbpGet::make(obj(dlg->drawingArea()), {}, pointValue({10, 240 - 30 * i}),
                                           sizeValue({200, 24}));
            auto value = std::make_shared<Value>(Value("Meier     "));
            g->dataLink = makeBlock([value](Args& a) {
                if (a.count() > 0) *value = a[0];
                return *value;
            });
            g->create();
            g->SetData();
        }
        auto button = XbpPart::make<XbpPushButton>();
        button->init(obj(dlg->drawingArea()), {}, pointValue({250, 10}), sizeValue({80, 24}));
        button->setCaption(Value("~OK"));
        button->create();
        return dlg;
    }
};

TEST_F(WindowLifetime, ControllerAndWindowAreFreedWhenTheWindowIsDestroyed) {
    std::weak_ptr<XbpDialog> window;
    std::weak_ptr<editctl::XbpGetController> controller;
    {
        auto dlg = makeDialog<XbpDialog>();
        auto ctrl = editctl::XbpGetController::make(dlg);
        ctrl->create();
        ctrl->read(1, false);
        window = dlg;
        controller = ctrl;
        dlg->destroy();  // the controller's own destroy is never called
    }
    flushDeletes();
    EXPECT_TRUE(controller.expired()) << "controller kept alive by its own handlers";
    EXPECT_TRUE(window.expired()) << "window kept alive by its controller";
}

TEST_F(WindowLifetime, ControllerLivesWhileItsWindowDoes) {
    auto dlg = makeDialog<XbpDialog>();
    std::weak_ptr<editctl::XbpGetController> controller;
    {
        auto ctrl = editctl::XbpGetController::make(dlg);
        ctrl->create();
        controller = ctrl;
    }
    EXPECT_FALSE(controller.expired()) << "the hooked handlers hold the controller";
    dlg->destroy();
    dlg.reset();
    flushDeletes();
    EXPECT_TRUE(controller.expired());
}

TEST_F(WindowLifetime, DialogInItsOwnCargoAndShortcutListIsFreed) {
    std::weak_ptr<masks::OVDialog> window;
    {
        auto dlg = makeDialog<masks::OVDialog>();
        dlg->InitShortCuts(dlg->drawingArea());
        ASSERT_TRUE(dlg->shortCuts().isArray());
        dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
        window = dlg;
        dlg->destroy();
    }
    flushDeletes();
    EXPECT_TRUE(window.expired());
}

TEST_F(WindowLifetime, FontDoesNotKeepItsPresentationSpace) {
    std::weak_ptr<gra::XbpPresSpace> space;
    std::weak_ptr<gra::XbpFont> font;
    {
        auto ps = std::make_shared<gra::XbpPresSpace>();
        auto f = std::make_shared<gra::XbpFont>(ps);
        f->create("12.Courier New");
        ps->setFont(f);
        EXPECT_EQ(f->presSpace(), ps);
        space = ps;
        font = f;
    }
    EXPECT_TRUE(space.expired());
    EXPECT_TRUE(font.expired());
}

}  // namespace
}  // namespace zev::e2e
