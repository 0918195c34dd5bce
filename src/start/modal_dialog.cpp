#include "start/modal_dialog.h"

#include <memory>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbplistbox.h"
#include "platform/xbp/xbpsle.h"
#include "start/focus_hilite.h"
#include "start/modal_window.h"
#include "start/table_routines.h"

namespace zev {

using namespace xbp;

namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string trimLeft(const std::string& s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

Value fieldOf(rdd::WorkArea& a, const char* name) {
    int pos = a.used() ? a.fieldPos(name) : 0;
    return pos ? a.fieldGet(pos) : Value();
}

// "   100 - Anna Muster": order number, first name and name of work area 1.
std::string pickLine() {
    rdd::WorkArea& best = rdd::workspace().area(1);
    return strN(fieldOf(best, "auftrnr").n(), 6, 0) + " - " +
           trimRight(fieldOf(best, "vorname").str()) + " " + trimRight(fieldOf(best, "name").str());
}

// The number of a list line: the text before its first "-", without leading blanks.
std::string lineNumber(const std::string& line) {
    size_t dash = line.find('-');
    return trimLeft(dash == std::string::npos ? line : line.substr(0, dash));
}

class ModalPrompt {
public:
    ModalPrompt(std::string cString, const Value& title, const Value& oDlg1, int nX, int nY)
        : cString_(std::move(cString)), cDatei_(cString_), nX_(nX), nY_(nY),
          nV_(desktopSize().w / 800.0), caller_(start::callerWindow(oDlg1)) {
        build(title);
    }

    std::string run() {
        loop();
        if (!(nX_ < 600 * nV_)) cString_ = mle_->editBuffer();
        start::endModal(dlg_, focusBefore_);
        return trimRight(cString_);
    }

private:
    int iv(double design) const { return static_cast<int>(design * nV_); }
    bool isPrompt() const { return nX_ < iv(600); }
    bool isViewer() const { return nX_ > iv(599); }
    bool okTakesEntry() const { return nX_ < iv(450); }
    std::string entryText() const { return trimLeft(sle_->editBuffer()); }

    void build(const Value& title) {
        focusBefore_ = SetAppFocus();
        XbpSize size{nX_, nY_};
        XbpSize a = caller_->currentSize();
        XbpPoint pos{(a.w - nX_) / 2, (a.h - nY_ + iv(20)) / 2};
        dlg_ = start::makeModalDialog(caller_, pos, size, title);
        area_ = dlg_->drawingArea();
        if (isPrompt()) buildPrompt();
        if (isViewer()) buildViewer();
        buildOk();
        if (isViewer()) SetAppFocus(mle_);
        start::showModal(dlg_);
        if (isViewer()) caller_->invalidateRect();
        if (isPrompt()) SetAppFocus(sle_);
    }

    void buildPrompt() {
        XbpSize a = area_->currentSize();
        list_ = XbpPart::make<XbpListbox>();
        list_->init(Value(area_), {}, pointValue({iv(12), iv(84)}),
                    sizeValue({a.w - iv(20), a.h - iv(100)}));
        list_->create();
        for (const std::string& line : collectLines()) list_->addItem(line);
        list_->mark(1);

        sle_ = XbpPart::make<XbpSLE>();
        sle_->tabStop = true;
        sle_->init(Value(area_), {}, pointValue({iv(12), iv(48)}), sizeValue({a.w - iv(20), iv(24)}));
        sle_->create();
        sle_->setSlot(Slot::SetInputFocus, start::hiliteBlock());
        sle_->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
        sle_->dataLink = makeBlock([this](Args& args) {
            if (args.count() > 0 && args[0].isChar()) cString_ = args[0].str();
            return Value(trimRight(cString_));
        });
        sle_->setData();
        sle_->setName(Value(111));
    }

    // The lines of the pick list, collected with the area's notifications suspended.
    std::vector<std::string> collectLines() {
        rdd::WorkArea& w = rdd::workspace().current();
        w.notifier().suspend();
        uint32_t rec = w.recNo();
        std::vector<std::string> lines;
        if (nX_ == iv(333))
            linesFromNumber(w, lines);
        else
            newestLines(w, lines);
        w.goTo(rec);
        w.notifier().reset();
        return lines;
    }

    void linesFromNumber(rdd::WorkArea& w, std::vector<std::string>& lines) {
        OrderNumberIndex byNumber(w);
        w.seek(Value(cString_), true);
        double v = val(cString_);
        rdd::WorkArea& best = rdd::workspace().area(1);
        // The end of the table ends the list: its empty record (number 0) would fit a range
        // that starts at 0, and skipping no longer moves there.
        while (!w.eof()) {
            double nr = fieldOf(best, "auftrnr").n();
            if (!(nr >= v && nr < v + 30)) break;
            lines.push_back(pickLine());
            w.skip(1);
        }
    }

    void newestLines(rdd::WorkArea& w, std::vector<std::string>& lines) {
        w.setOrder(0);
        w.goBottom();
        for (int i = 0; i < 30; ++i) {
            lines.push_back(pickLine());
            if (!w.bof()) w.skip(-1);
        }
        w.setOrder(1);
    }

    void buildViewer() {
        cString_ = Functions::call("MemoRead", {Value(cString_)}).str();
        mle_ = XbpPart::make<XbpMLE>();
        mle_->wordWrap = true;
        mle_->horizScroll = upper(cString_).starts_with("C:\\KMRT\\");
        Value pp = Value::array({Value::array({Value(XBP_PP_BGCLR), Value(XBPSYSCLR_ENTRYFIELD)})});
        mle_->init(Value(area_), {}, pointValue({iv(30), iv(40)}),
                   sizeValue({nX_ - iv(60), nY_ - iv(70)}), pp);
        mle_->create();
        mle_->dataLink = makeBlock([this](Args& args) {
            if (args.count() > 0 && args[0].isChar()) cString_ = args[0].str();
            return Value(cString_);
        });
        mle_->setData();
    }

    void buildOk() {
        XbpSize a = area_->currentSize();
        ok_ = XbpPart::make<XbpPushButton>();
        ok_->setCaption(Value("OK"));
        ok_->tabStop = true;
        ok_->init(Value(area_), {}, pointValue({(a.w - iv(72)) / 2, iv(12)}),
                  sizeValue({iv(72), iv(24)}));
        ok_->create();
        ok_->setSlot(Slot::Activate, makeBlock([this](Args&) {
            if (okTakesEntry()) cString_ = entryText();
            PostAppEvent(xbeP_Close);
            return Value();
        }));
    }

    bool is(const XbpPtr& target, const XbpPtr& part) const { return part && target == part; }

    void numberIntoEntry() {
        int n = list_ ? list_->marked() : 0;
        if (n > 0) sle_->setData(Value(lineNumber(list_->getItem(n))));
    }

    void loop() {
        int nEvent = 0;
        while (nEvent != xbeP_Close) {
            Value mp1, mp2;
            XbpPtr target;
            nEvent = AppEvent(mp1, mp2, target);
            handle(nEvent, mp1, target);
            if (target) target->handleEvent(nEvent, mp1, mp2);
        }
    }

    void handle(int nEvent, const Value& mp1, const XbpPtr& target) {
        bool onList = is(target, list_);
        if (nEvent == xbeP_ItemSelected && onList) {
            numberIntoEntry();
            cString_ = entryText();
            PostAppEvent(xbeP_Activate, {}, {}, ok_);
        } else if (nEvent == xbeP_ItemMarked && onList) {
            numberIntoEntry();
        } else if (nEvent == kPromptListEvent) {
            numberIntoEntry();
        } else if (nEvent == xbeP_Keyboard && mp1.isNum()) {
            key(static_cast<int>(mp1.n()), target);
        }
    }

    void key(int nKey, const XbpPtr& target) {
        bool onEntry = is(target, sle_), onList = is(target, list_);
        if (nKey == xbeK_ESC) {
            if (onEntry) {
                sle_->setData(Value(" "));
                cString_.clear();
            }
            PostAppEvent(xbeP_Close);
        } else if (nKey == xbeK_ENTER) {
            if (target && target->isDerivedFrom("XbpPushButton")) {
                PostAppEvent(xbeP_Activate, {}, {}, target);
            } else if (onEntry || onList) {
                cString_ = entryText();
                PostAppEvent(xbeP_Activate, {}, {}, ok_);
            }
        } else if (nKey == xbeK_F10) {
            if (onEntry || onList) cString_ = entryText();
            PostAppEvent(xbeP_Close);
        } else if (nKey == xbeK_DOWN || nKey == xbeK_UP) {
            if (onEntry) SetAppFocus(list_);
            if (onEntry || onList) PostAppEvent(kPromptListEvent);
        } else if (nKey == altKey('W') && is(target, mle_)) {
            cString_ = mle_->editBuffer();
            Functions::call("MemoWrit", {Value(cDatei_), Value(cString_)});
        } else if (nKey >= 32 && nKey <= 255 && onList) {
            SetAppFocus(sle_);
            sle_->setData(Value(""));
            PostAppEvent(xbeP_Keyboard, Value(nKey), {}, sle_);
        }
    }

    std::string cString_;
    std::string cDatei_;
    int nX_, nY_;
    double nV_;
    XbpPtr caller_;
    XbpPtr focusBefore_;
    std::shared_ptr<XbpDialog> dlg_;
    XbpPtr area_;
    std::shared_ptr<XbpListbox> list_;
    std::shared_ptr<XbpSLE> sle_;
    std::shared_ptr<XbpMLE> mle_;
    std::shared_ptr<XbpPushButton> ok_;
};

}  // namespace

std::string Modaldialog(const std::string& cString, const Value& cTitle, const Value& oDlg1,
                        int nXsize, int nYsize) {
    ModalPrompt prompt(cString, cTitle, oDlg1, nXsize, nYsize);
    return prompt.run();
}

void F1(const std::string& cDatei, const Value& cTitle, const Value& oDlg1, int nXsize,
        int nYsize) {
    Modaldialog(cDatei, cTitle, oDlg1, nXsize, nYsize);
}

}  // namespace zev
