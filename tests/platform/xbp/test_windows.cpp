// Window parts: geometry from the lower left, the tree, callback slots, presentation
// parameters and fonts, modality and the close-without-target rule.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace zev::literals;

class Windows : public XbpTest {};

// ---- geometry -----------------------------------------------------------------------------

// A window's geometry is that of its frame: the title bar stands where the program put the
// window, and the drawing area fills what the frame leaves.
TEST_F(Windows, PositionsCountFromTheLowerLeftOfTheParent) {
    auto d = makeDialog({100, 100}, {400, 300});
    const XbpFrame f = d->frame();
    ASSERT_GT(f.top, 0) << "the platform draws a frame";
    EXPECT_EQ(d->widget()->frameGeometry(), QRect(100, 600 - 100 - 300, 400, 300));
    EXPECT_EQ(d->currentSize(), (XbpSize{400, 300}));
    auto da = d->drawingArea();
    const XbpSize inner{400 - f.width(), 300 - f.height()};
    EXPECT_EQ(da->currentSize(), inner);
    EXPECT_EQ(da->widget()->geometry(), QRect(0, 0, inner.w, inner.h));  // fills the frame
    auto s = makeChild<XbpStatic>(da, {10, 20}, {50, 30});
    EXPECT_EQ(s->widget()->geometry(), QRect(10, inner.h - 20 - 30, 50, 30));
    EXPECT_EQ(s->currentPos(), (XbpPoint{10, 20}));
    // A window made hidden and shown later is placed by its frame as well.
    auto later = makeDialog({5, 30}, {790, 570}, false);
    later->show();
    drain();
    EXPECT_EQ(later->widget()->frameGeometry(), QRect(5, 0, 790, 570));
}

TEST_F(Windows, ChildrenKeepTheirDistanceFromTheBottomWhenTheParentGrows) {
    auto d = makeDialog({100, 100}, {400, 300});
    const XbpFrame f = d->frame();
    auto s = makeChild<XbpStatic>(d->drawingArea(), {10, 20}, {50, 30});
    d->setSize({400, 400});
    const int innerH = 400 - f.height();
    EXPECT_EQ(d->drawingArea()->currentSize(), (XbpSize{400 - f.width(), innerH}));
    EXPECT_EQ(d->drawingArea()->widget()->geometry(), QRect(0, 0, 400 - f.width(), innerH));
    EXPECT_EQ(s->widget()->geometry(), QRect(10, innerH - 20 - 30, 50, 30));
    EXPECT_EQ(s->currentPos(), (XbpPoint{10, 20}));
    // A window manager resize: sizes follow, a resize event tells old and new size.
    d->widget()->resize(500, 350);
    drain();
    EXPECT_EQ(d->currentSize(), (XbpSize{500 + f.width(), 350 + f.height()}));
    EXPECT_EQ(s->widget()->geometry(), QRect(10, 350 - 20 - 30, 50, 30));
}

TEST_F(Windows, ResizeSlotGetsOldAndNewSize) {
    auto d = makeDialog({100, 100}, {400, 300});
    drain();
    Value oldSize, newSize;
    d->setSlot(Slot::Resize, makeBlock([&](Args& a) {
                   oldSize = a[0];
                   newSize = a[1];
                   return Value();
               }));
    d->setSize({420, 310});
    drain();
    EXPECT_EQ(sizeOf(oldSize), (XbpSize{400, 300}));
    EXPECT_EQ(sizeOf(newSize), (XbpSize{420, 310}));
}

TEST_F(Windows, DesktopSizeIsSetByTests) {
    EXPECT_EQ(AppDesktop()->currentSize(), (XbpSize{800, 600}));
    auto d = makeDialog({0, 300}, {200, 100}, false);
    setDesktopSize({1024, 768});
    EXPECT_EQ(AppDesktop()->send("currentSize").at(1).n(), 1024);
    EXPECT_EQ(d->widget()->geometry().top(), 768 - 300 - 100);
    EXPECT_EQ(d->currentPos(), (XbpPoint{0, 300}));
}

// ---- tree ---------------------------------------------------------------------------------

TEST_F(Windows, ChildListInCreationOrderAndNamesOverAllDescendants) {
    auto d = makeDialog();
    auto da = d->drawingArea();
    auto area = makeChild<XbpStatic>(da, {0, 0}, {200, 200});
    auto first = makeChild<XbpSLE>(da, {0, 210}, {100, 20});
    auto inner = makeChild<XbpSLE>(area, {5, 5}, {100, 20});
    inner->setName(Value(17));
    ASSERT_EQ(da->childList().size(), 2u);
    EXPECT_EQ(da->childList()[0], area);
    EXPECT_EQ(da->childList()[1], first);
    EXPECT_EQ(da->childFromName(Value(17)), inner);
    EXPECT_EQ(d->childFromName(Value(17)), inner);
    EXPECT_EQ(da->childFromName(Value(18)), nullptr);
    EXPECT_EQ(inner->parent(), area);
    Value list = da->send("childList");
    EXPECT_EQ(list.size(), 2u);
    inner->destroy();
    EXPECT_TRUE(area->childList().empty());
    EXPECT_EQ(d->childFromName(Value(17)), nullptr);
}

TEST_F(Windows, DestroyTakesTheChildrenAlong) {
    auto d = makeDialog();
    auto s = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    d->destroy();
    EXPECT_TRUE(s->isDestroyed());
    EXPECT_TRUE(d->drawingArea()->isDestroyed());
    EXPECT_EQ(s->widget(), nullptr);
    EXPECT_TRUE(AppDesktop()->childList().empty());
    try {  // nor is it made again
        s->create();
        ADD_FAILURE() << "a destroyed part was made again";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().description, "Fensterteil ist bereits zerstört"_cp);
    }
}

TEST_F(Windows, ClassNamesAndMembersForExpressions) {
    auto d = makeDialog();
    auto s = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    EXPECT_TRUE(s->send("isDerivedFrom", {Value("xbpsle")}).l());
    EXPECT_TRUE(s->send("isDerivedFrom", {Value("XbpWindow")}).l());
    EXPECT_FALSE(s->send("isDerivedFrom", {Value("XbpDialog")}).l());
    EXPECT_TRUE(s->hasMember("dataLink"));
    EXPECT_TRUE(d->get("drawingArea").obj() == d->drawingArea());
    d->drawingArea()->set("cargo", obj(d));
    EXPECT_EQ(d->drawingArea()->cargo.obj(), d);
    EXPECT_THROW(d->set("drawingArea", Value()), RtError);
}

// ---- slots --------------------------------------------------------------------------------

TEST_F(Windows, SlotsAreReadReplacedAndEmptied) {
    auto d = makeDialog();
    auto s = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    EXPECT_TRUE(s->get("killInputFocus").isNil());
    std::vector<std::string> log;
    Value b1 = makeBlock([&](Args& a) {
        log.push_back("b1");
        EXPECT_EQ(a[2].obj(), s);  // called with (mp1, mp2, self)
        return Value();
    });
    Value b2 = makeBlock([&](Args&) {
        log.push_back("b2");
        return Value();
    });
    s->set("killInputFocus", b1);
    EXPECT_TRUE(s->get("KILLINPUTFOCUS").exactEquals(b1));
    s->handleEvent(xbeP_KillInputFocus, Value(), Value());
    // A saved block and a replacement, as a controller does.
    Value saved = s->get("killInputFocus");
    s->set("killInputFocus", b2);
    s->handleEvent(xbeP_KillInputFocus, Value(), Value());
    s->set("killInputFocus", saved);
    s->handleEvent(xbeP_KillInputFocus, Value(), Value());
    s->set("killInputFocus", Value());
    s->handleEvent(xbeP_KillInputFocus, Value(), Value());
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "b2", "b1"}));
    EXPECT_TRUE(s->get("killInputFocus").isNil());
}

TEST_F(Windows, KeyboardMethodAndKeyboardSlotAreDifferentThings) {
    auto d = makeDialog();
    auto s = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    int slotCalls = 0;
    s->set("keyboard", makeBlock([&](Args&) {
               ++slotCalls;
               return Value();
           }));
    s->send("keyboard", {Value(int('z'))});  // the method performs the key and runs the slot
    EXPECT_EQ(slotCalls, 1);
    EXPECT_EQ(s->editBuffer(), "z");
    EXPECT_TRUE(s->get("keyboard").isBlock());
}

TEST_F(Windows, ASlotMayReplaceItselfWhileRunning) {
    auto d = makeDialog();
    int calls = 0;
    d->setSlot(Slot::Close, makeBlock([&](Args&) {
                   ++calls;
                   d->setSlot(Slot::Close, Value());
                   return Value();
               }));
    d->handleEvent(xbeP_Close, Value(), Value());
    d->handleEvent(xbeP_Close, Value(), Value());
    EXPECT_EQ(calls, 1);
}

// ---- look ---------------------------------------------------------------------------------

TEST_F(Windows, ColoursThroughTheOneTable) {
    auto d = makeDialog();
    auto s = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    s->setPresParam(Value::array({Value::array({Value(2), Value(1)}), Value::array({Value(4), Value(7)})}));
    EXPECT_EQ(s->widget()->palette().color(QPalette::Text), windowColor(1));
    EXPECT_EQ(s->widget()->palette().color(QPalette::Base), windowColor(7));
    EXPECT_EQ(s->colorBG(), 7);
    EXPECT_EQ(windowColor(XBPSYSCLR_ENTRYFIELD), QColor(Qt::white));
    EXPECT_EQ(windowColor(-2), QColor(Qt::white));
    EXPECT_EQ(windowColor(-1), QColor(Qt::black));
    EXPECT_TRUE(isTransparentColor(-255));
    EXPECT_FALSE(windowColor(0).isValid());  // the default background of the part
}

// An edit that cannot be edited looks so whatever colours it was given (the focus colours
// among them): disabled, the toolkit's disabled look; read-only, the window face.
TEST_F(Windows, DisabledAndReadOnlyEditsKeepTheirOwnLook) {
    auto d = makeDialog();
    auto sle = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    auto mle = makeChild<XbpMLE>(d->drawingArea(), {0, 30}, {100, 60});
    const QPalette app = QApplication::palette();
    const Value focusColours =
        Value::array({Value::array({Value(2), Value(1)}), Value::array({Value(4), Value(7)})});
    for (XbpPtr part : {XbpPtr(sle), XbpPtr(mle)}) {
        SCOPED_TRACE(part->className());
        QWidget* w = part->widget();
        part->setPresParam(focusColours);
        EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Base), windowColor(7));

        part->disable();
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Base), app.color(QPalette::Disabled, QPalette::Base));
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Text), app.color(QPalette::Disabled, QPalette::Text));
        part->enable();
        // Enabled again, it keeps its colours also while its window is blocked by a modal one.
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Base), windowColor(7));
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Text), windowColor(1));

        auto setEditable = [&](bool on) {
            if (auto s = std::dynamic_pointer_cast<XbpSLE>(part)) s->setEditable(on);
            else std::static_pointer_cast<XbpMLE>(part)->setEditable(on);
        };
        setEditable(false);
        part->setPresParam(focusColours);  // focus colouring arriving later changes nothing
        for (auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(w->palette().color(group, QPalette::Base), app.color(QPalette::Active, QPalette::Window));
        EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Text), windowColor(1));
        setEditable(true);
        EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Base), windowColor(7));
    }
}

// A disabled control cannot take the input focus: it stays where it was.
TEST_F(Windows, ADisabledControlTakesNoFocus) {
    auto d = makeDialog();
    d->show();
    auto a = makeChild<XbpSLE>(d->drawingArea(), {0, 0}, {100, 20});
    auto b = makeChild<XbpSLE>(d->drawingArea(), {0, 30}, {100, 20});
    SetAppFocus(a);
    drain();
    b->disable();
    SetAppFocus(b);
    drain();
    EXPECT_TRUE(a->hasInputFocus());
    EXPECT_FALSE(b->hasInputFocus());
}

TEST_F(Windows, BackgroundReadsTheParentsWhenUnset) {
    auto d = makeDialog();
    d->drawingArea()->setColorBG(Value(13));
    auto s = makeChild<XbpStatic>(d->drawingArea(), {0, 0}, {100, 20});
    EXPECT_EQ(s->setColorBG().n(), 13);
    EXPECT_EQ(s->setColorBG(Value(5)).n(), 13);
    EXPECT_EQ(s->colorBG(), 5);
}

struct FontCase {
    const char* name;
    double points;
    const char* family;
    bool bold, italic;
};

TEST_F(Windows, FontsByCompoundName) {
    const FontCase cases[] = {
        {"8.Arial", 8, "Liberation Sans", false, false},
        {"10.ARIAL FETT", 10, "Liberation Sans", true, false},
        {"8.Arial kursiv", 8, "Liberation Sans", false, true},
        {"12.COURIER NEW", 12, "Liberation Mono", false, false},
        {"12.COURIER NEW FETT", 12, "Liberation Mono", true, false},
        {"10.TIMES NEW ROMAN", 10, "Liberation Serif", false, false},
        {"12.TIMES NEW ROMAN FETT KURSIV", 12, "Liberation Serif", true, true},
        {"8.Helv", 8, "Liberation Sans", false, false},
        {"  7.Arial", 7, "Liberation Sans", false, false},
    };
    for (const auto& c : cases) {
        FontSpec f = parseCompoundName(c.name);
        EXPECT_DOUBLE_EQ(f.points, c.points) << c.name;
        EXPECT_EQ(fontFamily(f.face), c.family) << c.name;
        EXPECT_EQ(f.bold, c.bold) << c.name;
        EXPECT_EQ(f.italic, c.italic) << c.name;
        QFont q = compoundFont(c.name);
        EXPECT_EQ(q.family().toStdString(), c.family) << c.name;
        EXPECT_EQ(q.pixelSize(), static_cast<int>(std::lround(c.points * 96 / 72))) << c.name;
    }
    auto d = makeDialog();
    d->drawingArea()->setFontCompoundName(Value("10.ARIAL FETT"));
    auto s = makeChild<XbpStatic>(d->drawingArea(), {0, 0}, {100, 20});
    EXPECT_EQ(s->fontCompoundName(), "10.ARIAL FETT");
    EXPECT_TRUE(s->widget()->font().bold());
}

TEST_F(Windows, ScreenshotShowsThePartsWhereTheProgramPutThem) {
    auto d = makeDialog({50, 50}, {300, 200});
    auto s = makeChild<XbpSLE>(d->drawingArea(), {10, 10}, {100, 24});
    s->setColorBG(Value(7));
    drain();
    QTemporaryDir dir;
    std::string png = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(screenshot(d, png));
    QImage img(QString::fromStdString(png));
    const XbpSize inner = d->clientSize();
    ASSERT_EQ(img.size(), QSize(inner.w, inner.h));
    // Inside the field near the lower left: the focus colour 7, 10 px from the bottom.
    EXPECT_EQ(img.pixelColor(60, inner.h - 10 - 4), windowColor(7));
    EXPECT_NE(img.pixelColor(60, 40), windowColor(7));
}

// ---- modality and the application window ------------------------------------------------

TEST_F(Windows, ModalWindowDisablesTheOthersAlsoWhenAlreadyVisible) {
    auto main = makeDialog({0, 0}, {600, 400});
    auto btn = makeChild<XbpPushButton>(main->drawingArea(), {10, 10}, {80, 24});
    auto sub = makeDialog({50, 50}, {300, 200});
    drain();
    EXPECT_TRUE(main->widget()->isEnabled());
    sub->setModalState(XBP_DISP_APPMODAL);  // after show()
    EXPECT_FALSE(main->widget()->isEnabled());
    EXPECT_TRUE(sub->widget()->isEnabled());
    EXPECT_EQ(appWindow(), sub);
    EXPECT_EQ(sub->modalState(), XBP_DISP_APPMODAL);
    // A click into the blocked window produces nothing.
    ScriptedUser u;
    u.click(btn).install();
    for (auto& e : drain()) EXPECT_NE(e.target, btn);
    ScriptedUser::uninstall();
    sub->setModalState(XBP_DISP_MODELESS);
    EXPECT_TRUE(main->widget()->isEnabled());
}

TEST_F(Windows, EnablingABlockedWindowWaitsForTheModalOne) {
    auto main = makeDialog({0, 0}, {600, 400});
    auto field = makeChild<XbpSLE>(main->drawingArea(), {10, 10}, {100, 24});
    field->disable();
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(field->widget()->isEnabled());
    field->enable();
    EXPECT_TRUE(field->widget()->isEnabled());
    auto sub = makeDialog({50, 50}, {300, 200});
    sub->setModalState(2);
    main->disable();
    main->enable();  // still blocked by the modal window
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(main->widget()->isEnabled());
    sub->destroy();
    EXPECT_TRUE(main->widget()->isEnabled());
    main->disable();
    sub = makeDialog({50, 50}, {300, 200});
    sub->setModalState(2);
    sub->setModalState(1);
    EXPECT_FALSE(main->widget()->isEnabled());  // the program's own disable stays
}

// Input and programs queued for a window beneath a modal one wait until the modal window is
// gone; the modal window's own events and focus notifications flow meanwhile.
TEST_F(Windows, EventsForWindowsBeneathAModalOneWaitForIt) {
    auto main = makeDialog({0, 0}, {600, 400});
    auto btn = makeChild<XbpPushButton>(main->drawingArea(), {10, 10}, {80, 24});
    main->setModalState(2);
    drain();
    PostAppEvent(xbeP_Activate, {}, {}, btn);
    PostAppEvent(xbeP_Keyboard, Value('x'), {}, main);
    auto notice = makeDialog({50, 50}, {300, 200});
    notice->setModalState(2);
    PostAppEvent(xbeP_User, {}, {}, notice);
    PostAppEvent(xbeP_SetInputFocus, {}, {}, btn);
    auto kinds = [&notice](const std::vector<SeenEvent>& events) {
        std::vector<int> k;
        for (const auto& e : events)
            if (e.nEvent == xbeP_Activate || e.nEvent == xbeP_Keyboard || e.nEvent == xbeP_User ||
                (e.nEvent == xbeP_SetInputFocus && e.target != notice))
                k.push_back(e.nEvent);
        return k;
    };
    EXPECT_EQ(kinds(drain()), (std::vector<int>{xbeP_User, xbeP_SetInputFocus}));
    notice->destroy();
    const auto after = kinds(drain());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], xbeP_Activate);
    EXPECT_EQ(after[1], xbeP_Keyboard);
}

// What the window system delivers to a window blocked by a modal one (Qt passes it to the
// application's filter all the same) is not kept for after the modal window: a click on a
// button beneath the program's question is dropped, it must not run once the question is
// answered; a key goes to the modal window, for which it was typed.
TEST_F(Windows, InputDeliveredToABlockedWindowIsNotKeptForIt) {
    auto main = makeDialog({0, 0}, {600, 400});
    auto btn = makeChild<XbpPushButton>(main->drawingArea(), {10, 10}, {80, 24});
    main->setModalState(2);
    drain();
    auto notice = makeDialog({50, 50}, {300, 200});
    notice->setModalState(2);
    drain();
    ASSERT_FALSE(btn->widget()->isEnabled());
    auto clickAsQtDelivers = [&btn] {
        const QPointF at(20, 10);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, btn->widget()->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(btn->widget(), &e);
        }
    };
    clickAsQtDelivers();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(btn->widget(), &key);
    auto inputFor = [&](const std::vector<SeenEvent>& events) {
        int n = 0;
        for (const auto& e : events)
            if ((e.target == btn || e.target == main) &&
                (e.nEvent == xbeP_Keyboard || e.nEvent == xbeP_Activate || e.nEvent == xbeM_LbDown ||
                 e.nEvent == xbeM_LbUp))
                ++n;
        return n;
    };
    const auto seen = drain();
    EXPECT_EQ(inputFor(seen), 0);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&notice](const SeenEvent& e) {
        return e.nEvent == xbeP_Keyboard && e.target == notice && e.mp1.n() == static_cast<double>(xbeK_ESC);
    }));
    notice->destroy();
    EXPECT_EQ(inputFor(drain()), 0);
    // The same click once the window is free again does arrive.
    clickAsQtDelivers();
    EXPECT_GT(inputFor(drain()), 0);
}

// A click on the blocked window makes the window manager activate it; the activation goes
// on to the modal window, so that the keys typed next reach it.
TEST_F(Windows, ActivatingABlockedWindowActivatesTheModalOne) {
    auto main = makeDialog({0, 0}, {600, 400});
    main->setModalState(2);
    drain();
    auto notice = makeDialog({50, 50}, {300, 200});
    notice->setModalState(2);
    drain();
    main->widget()->activateWindow();
    drain();
    drain();
    EXPECT_EQ(QApplication::activeWindow(), notice->widget());
    notice->destroy();
    main->widget()->activateWindow();
    drain();
    EXPECT_EQ(QApplication::activeWindow(), main->widget());
}

TEST_F(Windows, ModalStackRestoresTheWindowBelow) {
    auto main = makeDialog({0, 0}, {600, 400});
    main->setModalState(2);
    auto a = makeDialog({50, 50}, {300, 200});
    a->setModalState(2);
    auto b = makeDialog({60, 60}, {300, 200});
    b->setModalState(2);
    EXPECT_FALSE(a->widget()->isEnabled());
    EXPECT_EQ(appWindow(), b);
    b->destroy();  // destroyed without being made modeless first
    EXPECT_EQ(appWindow(), a);
    EXPECT_TRUE(a->widget()->isEnabled());
    EXPECT_FALSE(main->widget()->isEnabled());
    a->setModalState(1);
    EXPECT_EQ(appWindow(), main);
    EXPECT_TRUE(main->widget()->isEnabled());
}

TEST_F(Windows, WindowOwnedByTheModalWindowStaysUsable) {
    auto main = makeDialog({0, 0}, {600, 400});
    main->setModalState(2);
    auto child = XbpPart::make<XbpDialog>();
    child->init(obj(AppDesktop()), obj(main), pointValue({10, 10}), sizeValue({100, 100}));
    child->create();
    auto stranger = makeDialog({20, 20}, {100, 100});
    EXPECT_TRUE(child->widget()->isEnabled());
    EXPECT_FALSE(stranger->widget()->isEnabled());
}

// An owned window is transient for its owner's window, so the window manager keeps it above:
// a click on the disabled window beneath a modal one does not bury the modal one.
TEST_F(Windows, AnOwnedWindowStaysAboveItsOwner) {
    auto main = makeDialog({0, 0}, {600, 400});
    auto owned = XbpPart::make<XbpDialog>();
    owned->init(obj(AppDesktop()), obj(main->drawingArea()), pointValue({10, 10}), sizeValue({100, 100}));
    owned->create();
    ASSERT_TRUE(owned->widget()->windowHandle());
    EXPECT_EQ(owned->widget()->windowHandle()->transientParent(), main->widget()->windowHandle());
    auto free = makeDialog({20, 20}, {100, 100});  // owned by the desktop: no transient parent
    ASSERT_TRUE(free->widget()->windowHandle());
    EXPECT_EQ(free->widget()->windowHandle()->transientParent(), nullptr);
}

TEST_F(Windows, CloseWithoutTargetGoesToTheTopModalWindowNotTheMainWindow) {
    auto main = makeDialog({0, 0}, {600, 400});
    SetAppWindow(main);
    main->setModalState(2);
    int mainCloses = 0;
    main->setSlot(Slot::Close, makeBlock([&](Args&) {
                      ++mainCloses;
                      return Value();
                  }));
    drain();
    // A sub-screen's loop as the screens write it: pass every event on, end on a close.
    auto sub = makeDialog({50, 50}, {300, 200});
    sub->setModalState(2);
    auto ok = makeChild<XbpPushButton>(sub->drawingArea(), {10, 10}, {80, 24});
    ok->setSlot(Slot::Activate, makeBlock([](Args&) {
                    PostAppEvent(xbeP_Close);  // the OK button posts two closes without target
                    PostAppEvent(xbeP_Close);
                    return Value();
                }));
    ScriptedUser u;
    u.click(ok).install();
    XbpPtr closedTarget;
    for (;;) {
        Value mp1, mp2;
        XbpPtr o;
        int n = AppEvent(mp1, mp2, o);
        if (o) o->handleEvent(n, mp1, mp2);
        if (n == xbeP_Close) {
            closedTarget = o;
            break;
        }
    }
    EXPECT_EQ(closedTarget, sub);
    sub->setModalState(1);
    sub->destroy();
    // The main loop goes on: the second close was meant for the sub-screen and is dropped.
    ScriptedUser::uninstall();
    for (auto& e : drain()) EXPECT_NE(e.nEvent, xbeP_Close) << "a stale close reached the main loop";
    EXPECT_EQ(mainCloses, 0);
    EXPECT_FALSE(main->isDestroyed());
    // With the sub-screen gone the main window is the application window again.
    PostAppEvent(xbeP_Close);
    auto seen = drain();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().target, main);
    EXPECT_EQ(mainCloses, 1);
}

TEST_F(Windows, SetAppWindowGetsAndSetsTheBaseWindow) {
    auto a = makeDialog();
    auto b = makeDialog();
    EXPECT_EQ(SetAppWindow(a), nullptr);
    EXPECT_EQ(SetAppWindow(b), a);
    EXPECT_EQ(SetAppWindow(), b);
    b->destroy();
    EXPECT_EQ(SetAppWindow(), nullptr);
}

TEST_F(Windows, ActivationNotifiesDisplayFocus) {
    auto a = makeDialog({0, 0}, {200, 200});
    drain();
    std::vector<std::string> log;
    a->setSlot(Slot::KillDisplayFocus, makeBlock([&](Args&) { log.push_back("kill a"); return Value(); }));
    auto b = makeDialog({300, 0}, {200, 200}, false);
    b->setSlot(Slot::SetDisplayFocus, makeBlock([&](Args&) { log.push_back("set b"); return Value(); }));
    b->show();
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"kill a", "set b"}));
}

}  // namespace
}  // namespace zev::xbp::testing
