#include "start/text_window.h"

#include "platform/rt/functions.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpcrt.h"

namespace zev {

using namespace xbp;

namespace {

std::shared_ptr<XbpCrt> makeTextWindow(const Value& oOwner, const Value& cTitle) {
    XbpSize desk = desktopSize();
    double cellW = desk.w / 80.0, cellH = desk.h / 28.0;
    auto crt = XbpPart::make<XbpCrt>(25, 80);
    XbpPtr owner = partOf(oOwner);
    Value ownerDlg = owner ? owner->cargo : Value();
    XbpPoint pos{static_cast<int>((desk.w - 80 * cellW) / 2),
                 static_cast<int>((desk.h - 25 * cellH) / 2)};
    crt->initCrt(Value(AppDesktop()), partOf(ownerDlg) ? ownerDlg : Value(), pointValue(pos),
                 Value(25), Value(80), cTitle, Value(false));
    crt->fontWidth = cellW;
    crt->fontHeight = cellH;
    crt->fontName = "8.Arial";
    crt->create();
    return crt;
}

}  // namespace

void RunDosWin(const Value& oOwner, const std::string& cProc, const Value& aWinSize,
               const Value& aWinPos, const Value& cTitle, const Args& optP) {
    XbpPtr focusBefore = SetAppFocus();
    auto crt = makeTextWindow(oOwner, cTitle);
    XbpPtr oldAppWindow = SetAppWindow(crt);
    crt->setModalState(2);
    crt->show();
    crt->screen().setColor("GR+/B,W+/R,,,N/W");
    std::weak_ptr<XbpCrt> weak = crt;
    crt->setSlot(Slot::Close, makeBlock([weak](Args&) {
        if (auto c = weak.lock()) PostAppEvent(xbeP_Keyboard, Value(xbeK_PGDN), {}, c);
        return Value();
    }));
    SetAppFocus(crt);
    crt->screen().setCursor(true);

    struct Restore {
        std::shared_ptr<XbpCrt> crt;
        XbpPtr oldAppWindow, focusBefore;
        ~Restore() {
            crt->hide();
            crt->setModalState(1);
            SetAppWindow(oldAppWindow);
            crt->destroy();
            if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
        }
    } restore{crt, oldAppWindow, focusBefore};

    Args args;
    for (size_t i = 0; i < 5 && i < optP.count(); ++i) args.push(optP.all()[i]);
    Functions::call(cProc, args);
}

Value ScreenCenter(const Value& oXbp, bool lSet) {
    XbpPtr part = partOf(oXbp);
    if (!part) return Value();
    XbpPtr parent = part->parent() ? part->parent() : AppDesktop();
    XbpSize p = parent->currentSize(), w = part->currentSize();
    double x = (p.w - w.w) / 2.0, y = (p.h - w.h) / 2.0;
    if (lSet) part->setPos({static_cast<int>(x), static_cast<int>(y)});
    return Value::array({Value(x), Value(y)});
}

}  // namespace zev
