// The page preview control: construction, layout, scrolling and zoom. The page operations,
// printing and the refresh after edits are in xbppreview_pages.cpp.
#include "preview/xbppreview.h"

#include <algorithm>
#include <cmath>

#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/gra/gra_api.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"

namespace zev::preview {

using namespace zev::xbp;
using masks::numArg;
using namespace zev::literals;

namespace {

constexpr const char* kButtonFont = "7.Arial";

// The scale unit: desktop width / 800, not rounded.
double scaleUnit() { return desktopSize().w / 800.0; }

Value selfValue(XbpPart& p) { return Value(p.self()); }

template <class T>
std::shared_ptr<T> makeChild(XbpPart& parent) {
    auto c = XbpPart::make<T>();
    c->init(selfValue(parent));
    return c;
}

// A push button whose activation runs `fn` on the control (held weakly: the buttons are
// the control's children and must not keep it alive).
void onActivate(XbpPushButton& b, XbpPreview& control, void (*fn)(XbpPreview&)) {
    std::weak_ptr<Object> weak = control.self();
    b.setSlot(Slot::Activate, makeBlock([weak, fn](Args&) {
                  if (auto o = weak.lock()) fn(static_cast<XbpPreview&>(*o));
                  return Value();
              }));
}

void place(XbpPart& p, double x, double y, double w, double h) {
    p.setPosAndSize({static_cast<int>(x), static_cast<int>(y)}, {static_cast<int>(w), static_cast<int>(h)});
}

}  // namespace

bool previewOn() {
    Value v = vars::get("lVor");
    return v.isLogical() && v.l();
}

void XbpPreview::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                      const Value& presParam, const Value& visible) {
    XbpStatic::init(parent, owner, pos, size, presParam, visible);
    type = XBPSTATIC_TYPE_RAISEDBOX;
    active_ = previewOn();
    if (active_) {
        oView_ = makeChild<XbpDialog>(*this);
        vScroll_ = makeChild<XbpScrollBar>(*this);
        vScroll_->type = XBPSCROLL_VERTICAL;
        vScroll_->cargo = Value(0);
        vScroll_->autoTrack = false;
        oPagePos = makeChild<XbpPushButton>(*this);
        oPagePos->setSlot(Slot::Activate, makeBlock([](Args&) {
                              MsgBox("Springe zu Seite n (nicht implementiert)");
                              return Value();
                          }));
        oNextPage = makeChild<XbpPushButton>(*this);
        oNextPage->setCaption(Value(">"));
        onActivate(*oNextPage, *this, [](XbpPreview& c) { c.drawNextPage(); });
        oPrevPage = makeChild<XbpPushButton>(*this);
        oPrevPage->setCaption(Value("<"));
        onActivate(*oPrevPage, *this, [](XbpPreview& c) { c.drawPrevPage(); });
        hScroll_ = makeChild<XbpScrollBar>(*this);
        hScroll_->type = XBPSCROLL_HORIZONTAL;
        hScroll_->cargo = Value(0);
        hScroll_->autoTrack = false;
        oSquare_ = makeChild<XbpStatic>(*this);
        oSquare_->type = XBPSTATIC_TYPE_RECESSEDBOX;
        oZoomG = makeChild<XbpPushButton>(*this);
        oZoomG->setCaption(Value("+"));
        onActivate(*oZoomG, *this, [](XbpPreview& c) { c.zoom(Value(c.zoomFactor() + 0.01)); });
        oZoomK = makeChild<XbpPushButton>(*this);
        oZoomK->setCaption(Value("-"));
        onActivate(*oZoomK, *this, [](XbpPreview& c) { c.zoom(Value(c.zoomFactor() - 0.01)); });
        oPresSpace_ = std::make_shared<gra::XbpPresSpace>();
        oPresSpace_->cargo = selfValue(*this);
        oPresSpaceP_ = std::make_shared<gra::XbpPresSpace>();
        oPresSpaceP_->cargo = selfValue(*this);
        zoomFactor_ = 1;
        segments = Value::array();
        segmentsP = Value::array();
        nPagePos_ = 1;
        nRows_ = 0;
        printer = std::make_shared<gra::XbpPrinter>();
        if (gra::PrinterSystem::list().empty()) {
            MsgBox("Fehler - Es sind keine Drucker installiert!", "Preview Beispiel");
            throw QuitProgram(1);
        }
    }
    aBlatt = Value::array();
    aParam = Value::array();
    aSchrift = Value::array();
    cCP = Value("");
}

void XbpPreview::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                        const Value& presParam, const Value& visible) {
    XbpStatic::create(parent, owner, pos, size, presParam, visible);
    if (!active_) return;
    printer->create();

    oView_->minButton = false;
    oView_->maxButton = false;
    oView_->sysMenu = false;
    oView_->titleBar = false;
    oView_->border = 3;
    oView_->create();

    oPagePos->create();
    oPagePos->setFontCompoundName(Value(kButtonFont));
    {
        std::weak_ptr<Object> weak = self();
        oPagePos->setSlot(Slot::Paint, makeBlock([weak](Args&) {
                              if (auto o = weak.lock()) static_cast<XbpPreview&>(*o).showPagePos();
                              return Value();
                          }));
    }
    for (auto* b : {oNextPage.get(), oPrevPage.get()}) {
        b->create();
        b->setFontCompoundName(Value(kButtonFont));
    }
    oSquare_->create();
    hScroll_->create();
    vScroll_->create();
    {
        std::weak_ptr<Object> weak = self();
        hScroll_->setSlot(Slot::Scroll, makeBlock([weak](Args& a) {
                              if (auto o = weak.lock()) static_cast<XbpPreview&>(*o).hScroll(a[0], a[1]);
                              return Value();
                          }));
        vScroll_->setSlot(Slot::Scroll, makeBlock([weak](Args& a) {
                              if (auto o = weak.lock()) static_cast<XbpPreview&>(*o).vScroll(a[0], a[1]);
                              return Value();
                          }));
    }
    for (auto* b : {oZoomG.get(), oZoomK.get()}) {
        b->create();
        b->setFontCompoundName(Value(kButtonFont));
    }

    setSize(currentSize());

    const std::vector<double> paper = printer->paperSize();
    const double pw = paper.size() >= 6 ? paper[4] - paper[2] : 0;
    const double ph = paper.size() >= 6 ? paper[5] - paper[3] : 0;
    aPageSize_ = Value::array({Value(pw), Value(ph)});
    oPresSpace_->create(printer, QSizeF(pw, ph), gra::GRA_PU_LOMETRIC);
    oPresSpaceP_->create(printer, QSizeF(pw, ph), gra::GRA_PU_LOMETRIC);

    auto area = oView_->drawingArea();
    oPresSpace_->configure(gra::deviceOf(Value(ObjectPtr(area))));
    const XbpSize da = area->currentSize();
    setViewPort(Value::array({Value(0), Value(0), Value(da.w), Value(da.h)}));
    {
        std::weak_ptr<Object> weak = self();
        area->setSlot(Slot::Paint, makeBlock([weak](Args&) {
                          if (auto o = weak.lock()) static_cast<XbpPreview&>(*o).drawPage();
                          return Value();
                      }));
    }

    aCharAttr_ = Value::array(std::vector<Value>(12));
    aAreaAttr_ = Value::array(std::vector<Value>(5));
    aAreaAttr_.arr()->items[0] = Value(0);
    applyAreaAttrs(*oPresSpace_);
    applyAreaAttrs(*oPresSpaceP_);

    if (!drawBlock.isBlock()) {
        MsgBox(":drawBlock ist ungültig!"_cp);
        throw QuitProgram(1);
    }
    segments = render(oPresSpace_, Value(1), segments);
    segmentsP = Value::array(std::vector<Value>(static_cast<size_t>(numPages())));
    zoom();
    // Push buttons paint themselves natively: the caption their repaint would write is set
    // here and after every page change.
    showPagePos();
}

void XbpPreview::destroy() {
    XbpStatic::destroy();
    // The page segments end with the control, so a long session does not collect them.
    for (const auto& ps : {oPresSpace_, oPresSpaceP_})
        if (ps) {
            ps->segDestroyAll();
            ps->cargo = Value();  // the control itself
        }
    aViewPort_ = Value();
    aPageSize_ = Value();
    oFont_ = Value();
    // The editor refers back to the control (its Vorschau, its fields' cargo): letting it go
    // here is what frees both once the dialog ends.
    oParameter.reset();
}

bool XbpPreview::setSize(XbpSize s) {
    if (!active_) return XbpStatic::setSize(s);
    layoutSize(s);
    return true;
}

XbpSize XbpPreview::layoutSize(XbpSize aSize) {
    const double u = scaleUnit();
    aSize.h = static_cast<int>((aSize.w - 16 * u) * 1.414 + 16 * u);
    XbpStatic::setSize(aSize);
    if (!active_ || !oView_) return aSize;
    const double W = currentSize().w, H = currentSize().h;
    place(*oPagePos, 0, 0, 40 * u, 16 * u);
    place(*oPrevPage, 40 * u, 0, 20 * u, 16 * u);
    place(*oNextPage, 60 * u, 0, 20 * u, 16 * u);
    place(*oZoomG, W - 16 * u, H - 20 * u, 16 * u, 20 * u);
    place(*oZoomK, W - 16 * u, H - 40 * u, 16 * u, 20 * u);
    place(*hScroll_, 80 * u, 0, W - 16 * u - 80 * u, 16 * u);
    place(*vScroll_, W - 16 * u, 16 * u, 16 * u, H - 16 * u - 40 * u);
    place(*oSquare_, W - 16 * u, 0, 16 * u, 16 * u);
    place(*oView_, 0, 16 * u, W - 16 * u, H - 16 * u);
    return aSize;
}

XbpSize XbpPreview::viewSize() const {
    if (!oView_) return {};
    auto area = oView_->drawingArea();
    return area ? area->currentSize() : oView_->currentSize();
}

void XbpPreview::calcScrollBox() {
    const XbpSize v = viewSize();
    const double f = zoomFactor_;
    auto setBar = [f](XbpScrollBar& bar, double w) {
        const double z = w * f;
        bar.setRange(0, static_cast<int>(z - w));
        bar.setScrollBoxSize(static_cast<int>(z > w ? (z - w) * (w / z) : w));
    };
    setBar(*hScroll_, v.w);
    setBar(*vScroll_, v.h);
}

void XbpPreview::zoom(const Value& nZoomFactor) {
    const double f = nZoomFactor.isNum() ? nZoomFactor.n() : zoomFactor_;
    zoomFactor_ = std::max(1.0, f);
    calcScrollBox();
    setOrigin(hScroll_->getData(), vScroll_->getData());
}

void XbpPreview::setOrigin(double nX, double nY) {
    const XbpSize v = viewSize();
    const double w = v.w, h = v.h;
    const double Z = w * zoomFactor_, V = h * zoomFactor_;
    double x = -std::fabs(nX);
    if (Z <= w) x = 0;
    else if (w - x >= Z) x = w - Z;
    double y = std::fabs(nY) - (V - h);
    if (y > 0 || V <= h) y = 0;
    else if (h - y >= V) y = h - V;
    setViewPort(Value::array({Value(x), Value(y), Value(x + Z), Value(y + V)}));
    drawPage();
}

Value XbpPreview::setViewPort(const Value& aViewPort) {
    Value before = aViewPort_;
    if (oPresSpace_) {
        const gra::GraRect old = oPresSpace_->viewPort();
        before = Value::array({Value(old.x1), Value(old.y1), Value(old.x2), Value(old.y2)});
    }
    if (aViewPort.isArray() && aViewPort.size() >= 4) {
        aViewPort_ = aViewPort;
        if (oPresSpace_)
            oPresSpace_->setViewPort(gra::GraRect{numArg(aViewPort.at(1)), numArg(aViewPort.at(2)),
                                                  numArg(aViewPort.at(3)), numArg(aViewPort.at(4))});
    }
    return before;
}

void XbpPreview::hScroll(const Value& mp1, const Value& mp2) {
    if (hScroll_) scrollBy(*hScroll_, mp1, mp2);
}

void XbpPreview::vScroll(const Value& mp1, const Value& mp2) {
    if (vScroll_) scrollBy(*vScroll_, mp1, mp2);
}

void XbpPreview::scrollBy(XbpScrollBar& bar, const Value& mp1, const Value& mp2) {
    const int p = masks::intArg(mp1.at(1));
    const int c = masks::intArg(mp1.at(2));
    const bool fine = mp2.isLogical() && mp2.l();
    const int pos = bar.getData();
    const int top = bar.range().second;
    if ((p == 0 && pos == 0) || (p == top && pos == top)) return;
    // Positions are whole pixels: a step moves at least one.
    const double s = std::max(1.0, fine ? bar.scrollBoxSize() / 10.0 : bar.scrollBoxSize());
    switch (c) {
    case XBPSB_PREVPOS: bar.setData(static_cast<int>(std::max(pos - s, 0.0))); break;
    case XBPSB_NEXTPOS: bar.setData(static_cast<int>(std::min(pos + s, static_cast<double>(top)))); break;
    case XBPSB_PREVPAGE:
    case XBPSB_NEXTPAGE:
    case XBPSB_ENDTRACK: bar.setData(p); break;
    default: return;
    }
    setOrigin(hScroll_->getData(), vScroll_->getData());
}

void XbpPreview::applyAreaAttrs(gra::XbpPresSpace& ps) const {
    gra::AreaAttrs a = ps.areaAttrs();
    if (aAreaAttr_.at(1).isNum()) a.color = static_cast<int>(aAreaAttr_.at(1).n());
    ps.setAreaAttrs(a);
}

void XbpPreview::applyCharAttrs(gra::XbpPresSpace& ps) const {
    // Every element is unset: the space keeps its string attributes.
    gra::StringAttrs s = ps.stringAttrs();
    if (aCharAttr_.at(1).isNum()) s.color = static_cast<int>(aCharAttr_.at(1).n());
    ps.setStringAttrs(s);
}

}  // namespace zev::preview
