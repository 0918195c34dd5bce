#include "start/modal_fen.h"

#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpstatic.h"
#include "start/modal_window.h"

namespace zev {

using namespace xbp;

namespace start {

std::string lockNoticeText(uint32_t recno) {
    return "Datensatz " + std::to_string(recno) + " ist z.Zt. gesperrt!";
}

SplitText splitMessage(const std::string& text) {
    SplitText s;
    s.rest = text;
    for (;;) {
        size_t semi = s.rest.find(';');
        size_t split = semi == std::string::npos ? s.rest.size() + 1 : semi + 1;  // 1-based
        if (split <= 1) break;
        s.lines.push_back(s.rest.substr(0, split - 1));
        s.rest = split > s.rest.size() ? std::string() : s.rest.substr(split);
    }
    return s;
}

}  // namespace start

namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int sizeArg(const Value& v, int dflt) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }

void addLines(const XbpPtr& area, const std::vector<std::string>& lines, int width, int height) {
    int y = static_cast<int>(height * 0.75);
    for (const std::string& line : lines) {
        y -= 30;
        auto label = XbpPart::make<XbpStatic>();
        label->type = XBPSTATIC_TYPE_TEXT;
        label->options = XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER;
        label->setCaption(Value(line));
        label->init(Value(area), {}, pointValue({20, y}), sizeValue({width - 40, 30}));
        label->create();
    }
}

std::shared_ptr<XbpPushButton> addOkButton(const XbpPtr& area) {
    XbpSize a = area->currentSize();
    auto ok = XbpPart::make<XbpPushButton>();
    ok->setCaption(Value("OK"));
    ok->tabStop = true;
    ok->init(Value(area), {}, pointValue({(a.w - 72) / 2, 12}), sizeValue({72, 24}));
    ok->create();
    ok->setSlot(Slot::Activate, makeBlock([](Args&) {
        PostAppEvent(xbeP_Close);
        return Value();
    }));
    return ok;
}

// Reads events until a close has been read; Esc, Enter and F10 set the result and press OK.
void runLoop(const std::shared_ptr<XbpPushButton>& ok, std::string& result) {
    int nEvent = 0;
    while (nEvent != xbeP_Close) {
        Value mp1, mp2;
        XbpPtr target;
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_Keyboard && mp1.isNum()) {
            int key = static_cast<int>(mp1.n());
            if (key == xbeK_ESC) result = "ESC";
            if (key == xbeK_ENTER || key == xbeK_F10) result = "!";
            if (key == xbeK_ESC || key == xbeK_ENTER || key == xbeK_F10)
                PostAppEvent(xbeP_Activate, {}, {}, ok);
        }
        if (target) target->handleEvent(nEvent, mp1, mp2);
    }
}

}  // namespace

std::string ModalFen(const Value& cString, const Value& cTitle, const Value& oDlg1,
                     const Value& nXsize, const Value& nYsize) {
    std::string text = cString.isChar() ? cString.str()
                                        : start::lockNoticeText(rdd::workspace().current().recNo());
    Value title = cTitle.isChar() ? cTitle : Value("A C H T U N G !");
    XbpSize size{sizeArg(nXsize, 300), sizeArg(nYsize, 300)};

    XbpPtr focusBefore = SetAppFocus();
    XbpPtr caller = start::callerWindow(oDlg1);
    auto dlg = start::makeModalDialog(caller, start::centredOn(caller, size, 20), size, title);
    XbpPtr area = dlg->drawingArea();
    area->setColorBG(Value(7));

    PrivateFrame frame;
    frame.declare("oCB", Value(std::static_pointer_cast<Object>(area)));

    start::SplitText split = start::splitMessage(text);
    addLines(area, split.lines, size.w, size.h);
    auto ok = addOkButton(area);
    start::showModal(dlg);
    // The one button has the focus, as in any box: Space presses it.
    SetAppFocus(ok);

    std::string result = split.rest;
    runLoop(ok, result);
    start::endModal(dlg, focusBefore);
    return trimRight(result);
}

}  // namespace zev
