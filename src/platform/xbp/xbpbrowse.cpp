#include "platform/xbp/xbpbrowse.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::xbp {

namespace {

constexpr int kPanStep = 20;

int intOf(const Value& v, int dflt = 0) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }

// The browse window: the column area, and the two scroll bars at its right and bottom edges.
class BrowseWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (auto* b = dynamic_cast<XbpBrowse*>(XbpPart::fromWidget(this))) b->layoutColumns();
    }
    // The wheel over the rows goes through the event queue like the browse's keys (the
    // browse has taken the focus for it, see makeWidget); finer wheels add up to notches.
    void wheelEvent(QWheelEvent* e) override {
        auto* b = dynamic_cast<XbpBrowse*>(XbpPart::fromWidget(this));
        if (!b || b->isDestroyed()) return;
        e->accept();
        wheelRest_ += e->angleDelta().y();
        const int notches = wheelRest_ / 120;
        if (notches == 0) return;
        wheelRest_ -= notches * 120;
        const QPoint at = mapTo(b->widget(), e->position().toPoint());
        PostAppEvent(xbeM_Wheel, pointValue(b->toPartPoint(at.x(), at.y())), Value(notches), b->selfPart());
    }

private:
    int wheelRest_ = 0;
};

}  // namespace

struct XbpBrowse::Qt {
    QPointer<QWidget> host;
    QPointer<QScrollBar> vsb, hsb;
    QPointer<QLabel> caption;
};

XbpBrowse::XbpBrowse() : q_(std::make_unique<Qt>()) { makeHooks(); }

XbpBrowse::~XbpBrowse() = default;

void XbpBrowse::makeHooks() {
    BrowseEngine::Hooks h;
    h.skip = [this](int n) { return skip(n); };
    h.goTop = [this] { if (goTopBlock.isBlock()) evalBlock(goTopBlock); };
    h.goBottom = [this] { if (goBottomBlock.isBlock()) evalBlock(goBottomBlock); };
    h.readRow = [this](int row) { readRow(row); };
    h.clearRow = [this](int row) { clearRow(row); };
    h.shiftRows = [this](int delta) { shiftRows(delta); };
    h.dehilite = [this](int row) { hilite(row, false); };
    h.hilite = [this](int row) { hilite(row, true); };
    engine_.setHooks(std::move(h));
}

// ---- the data source ------------------------------------------------------------------

int XbpBrowse::skip(int n) {
    if (!skipBlock.isBlock()) return 0;
    return intOf(evalBlock(skipBlock, {Value(n)}));
}

void XbpBrowse::readRow(int row) {
    for (const auto& c : columns_) c->setCell(row, c->readCell());
    if (row >= 1 && row <= static_cast<int>(phyPos_.size()))
        phyPos_[row - 1] = phyPosBlock.isBlock() ? intOf(evalBlock(phyPosBlock)) : 0;
}

void XbpBrowse::clearRow(int row) {
    for (const auto& c : columns_) c->clearCell(row);
    if (row >= 1 && row <= static_cast<int>(phyPos_.size())) phyPos_[row - 1] = 0;
}

void XbpBrowse::shiftRows(int delta) {
    for (const auto& c : columns_) c->shiftCells(delta);
    const int n = static_cast<int>(phyPos_.size());
    std::vector<int> next(n, 0);
    for (int r = 0; r < n; ++r)
        if (r + delta >= 0 && r + delta < n) next[r] = phyPos_[r + delta];
    phyPos_ = std::move(next);
}

int XbpBrowse::rowPhyPos(int row) const {
    return row >= 1 && row <= static_cast<int>(phyPos_.size()) ? phyPos_[row - 1] : 0;
}

// The cursor: in cell mode the cell of the current column, in row mode every column's cell.
void XbpBrowse::hilite(int row, bool on) {
    if (cursorMode == XBPBRW_CURSOR_NONE || columns_.empty()) return;
    if (cursorMode == XBPBRW_CURSOR_ROW) {
        for (const auto& c : columns_) c->hiliteRow(row, on, false, true);
        return;
    }
    const int col = on ? colPos_ : hilitedCol_;
    if (XbpColumnPtr c = getColumn(col)) c->hiliteRow(row, on, false, true);
    if (on) hilitedCol_ = colPos_;
}

// ---- columns --------------------------------------------------------------------------

XbpColumnPtr XbpBrowse::addColumn(const XbpColumnPtr& column) {
    if (!column) return column;
    if (column->parent().get() != this) column->init(Value(ObjectPtr(selfPart())));
    columns_.push_back(column);
    if (colPos_ == 0) colPos_ = 1;
    if (isCreated() && !column->isCreated()) column->create();
    column->setRowCount(rowCount());
    layoutColumns();
    refreshAll();
    return column;
}

XbpColumnPtr XbpBrowse::addColumn(const Value& dataLink, int width, const std::string& heading,
                                  const std::string& footer) {
    auto c = std::make_shared<XbpColumn>();
    std::vector<Value> pp;
    if (width > 0) pp.push_back(Value::array({Value(XBP_PP_COL_DA_COLWIDTH), Value(width)}));
    if (!heading.empty()) pp.push_back(Value::array({Value(XBP_PP_COL_HA_CAPTION), Value(heading)}));
    if (!footer.empty()) pp.push_back(Value::array({Value(XBP_PP_COL_FA_CAPTION), Value(footer)}));
    c->init(Value(ObjectPtr(selfPart())), {}, {}, {}, Value::array(std::move(pp)));
    c->dataLink = dataLink;
    return addColumn(c);
}

XbpColumnPtr XbpBrowse::getColumn(int n) const {
    if (n < 1 || n > colCount()) return nullptr;
    return columns_[n - 1];
}

void XbpBrowse::setColPos(int n) {
    if (columns_.empty()) return;
    n = std::clamp(n, 1, colCount());
    if (n == colPos_) return;
    colPos_ = n;
    ensureColumnVisible();
    engine_.touch();
    schedule();
}

// ---- navigation -----------------------------------------------------------------------

void XbpBrowse::up() { engine_.up(); schedule(); }
void XbpBrowse::down() { engine_.down(); schedule(); }
void XbpBrowse::pageUp() { engine_.pageUp(); schedule(); }
void XbpBrowse::pageDown() { engine_.pageDown(); schedule(); }
void XbpBrowse::goTop() { engine_.goTop(); schedule(); }
void XbpBrowse::goBottom() { engine_.goBottom(); schedule(); }
void XbpBrowse::firstCol() { setColPos(1); }
void XbpBrowse::lastCol() { setColPos(colCount()); }
void XbpBrowse::left() { setColPos(colPos_ - 1); }
void XbpBrowse::right() { setColPos(colPos_ + 1); }
void XbpBrowse::panLeft() { setHOffset(hOffset_ - kPanStep); }
void XbpBrowse::panRight() { setHOffset(hOffset_ + kPanStep); }
void XbpBrowse::panHome() { setHOffset(0); }
void XbpBrowse::panEnd() { setHOffset(totalWidth()); }
void XbpBrowse::refreshAll() { engine_.refreshAll(); schedule(); }
void XbpBrowse::refreshCurrent() { engine_.refreshCurrent(); schedule(); }
void XbpBrowse::refreshRows(int from, int to) { engine_.refreshRows(from, to); schedule(); }

bool XbpBrowse::stabilize() {
    rethrowPending();
    if (isDestroyed()) return true;
    const bool done = engine_.stabilize();
    if (done) syncVScroll();
    return done;
}

void XbpBrowse::forceStable() {
    rethrowPending();
    stabilizeNow();
}

void XbpBrowse::stabilizeNow() {
    if (isDestroyed() || engine_.stabilizing()) return;
    engine_.forceStable();
    if (engine_.stable()) syncVScroll();
}

// Work started by Qt itself (the deferred stabilisation, the wheel, the scroll bar) must not
// throw through Qt: an error is kept and raised in the program's next call to the browse.
void XbpBrowse::guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        pendingError_ = std::current_exception();
    }
}

void XbpBrowse::rethrowPending() {
    if (!pendingError_) return;
    std::exception_ptr e = pendingError_;
    pendingError_ = nullptr;
    std::rethrow_exception(e);
}

Value XbpBrowse::handleEvent(int nEvent, const Value& mp1, const Value& mp2) {
    if (isDestroyed()) return {};
    Value r = Value(self());
    if (nEvent == xbeM_Wheel) {
        wheel(intOf(mp2));
    } else if (nEvent == xbeP_CellClicked) {
        if (mp1.isArray() && mp1.size() >= 2) goCell(intOf(mp1.at(1)), intOf(mp1.at(2)));
    } else {
        r = XbpPart::handleEvent(nEvent, mp1, mp2);
    }
    rethrowPending();
    return r;
}

// Messages sent by code are stabilised when the program next waits for an event.
void XbpBrowse::schedule() {
    if (scheduled_ || !widget() || isDestroyed()) return;
    scheduled_ = true;
    std::weak_ptr<XbpPart> weak = selfPart();
    QTimer::singleShot(0, widget(), [weak] {
        auto b = std::static_pointer_cast<XbpBrowse>(weak.lock());
        if (!b) return;
        b->scheduled_ = false;
        b->guarded([&b] { b->stabilizeNow(); });
    });
}

void XbpBrowse::keyboard(int nKey) {
    callSlot(Slot::Keyboard, Value(nKey), Value());
    if (isDestroyed()) return;
    switch (nKey) {
        case xbeK_UP: up(); break;
        case xbeK_DOWN: down(); break;
        case xbeK_PGUP: pageUp(); break;
        case xbeK_PGDN: pageDown(); break;
        case xbeK_CTRL_PGUP: case xbeK_CTRL_HOME: goTop(); break;
        case xbeK_CTRL_PGDN: case xbeK_CTRL_END: goBottom(); break;
        case xbeK_LEFT: left(); break;
        case xbeK_RIGHT: right(); break;
        case xbeK_HOME: firstCol(); break;
        case xbeK_END: lastCol(); break;
        case xbeK_CTRL_LEFT: panLeft(); break;
        case xbeK_CTRL_RIGHT: panRight(); break;
        case xbeK_ENTER: cellSelected(); return;
        default: return;
    }
    forceStable();
}

void XbpBrowse::cellClicked(XbpColumn* column, int row) {
    const auto it = std::find_if(columns_.begin(), columns_.end(),
                                 [column](const XbpColumnPtr& c) { return c.get() == column; });
    if (it == columns_.end()) return;
    const int col = static_cast<int>(it - columns_.begin()) + 1;
    PostAppEvent(xbeP_CellClicked, Value::array({Value(row), Value(col)}), Value(), selfPart());
}

void XbpBrowse::goCell(int row, int col) {
    if (row >= 1 && row <= engine_.dataRows() && row != rowPos()) engine_.moveRows(row - rowPos());
    setColPos(col);
    engine_.touch();
    forceStable();
}

void XbpBrowse::wheel(int notches) {
    for (int i = 0; i < std::abs(notches); ++i) notches > 0 ? up() : down();
    forceStable();
}

void XbpBrowse::cellSelected() {
    PostAppEvent(xbeP_ItemSelected, Value::array({Value(rowPos()), Value(colPos_)}), Value(), selfPart());
}

// ---- Qt side and layout ---------------------------------------------------------------

void XbpBrowse::setCaption(const std::string& text) {
    caption_ = text;
    if (q_->caption) q_->caption->setText(QString::fromStdU16String(toUtf16(caption_)));
    layoutColumns();
}

QWidget* XbpBrowse::makeWidget(QWidget* parentWidget) {
    auto* w = new BrowseWidget(parentWidget);
    // The wheel takes the focus as a click does: a field of the form is left (and stores
    // what was typed into its row) before the rows move.
    w->setFocusPolicy(::Qt::WheelFocus);
    q_->host = new QWidget(w);
    q_->host->setFocusPolicy(::Qt::NoFocus);
    q_->host->setAutoFillBackground(true);
    q_->caption = new QLabel(QString::fromStdU16String(toUtf16(caption_)), w);
    q_->caption->setFocusPolicy(::Qt::NoFocus);
    q_->caption->setIndent(4);
    q_->caption->setAlignment(::Qt::AlignLeft | ::Qt::AlignVCenter);
    q_->caption->hide();
    q_->vsb = new QScrollBar(::Qt::Vertical, w);
    q_->hsb = new QScrollBar(::Qt::Horizontal, w);
    for (QScrollBar* sb : {q_->vsb.data(), q_->hsb.data()}) {
        sb->setFocusPolicy(::Qt::NoFocus);
        sb->hide();
    }
    std::weak_ptr<XbpPart> weak = selfPart();
    auto browse = [weak] { return std::static_pointer_cast<XbpBrowse>(weak.lock()); };
    QObject::connect(q_->vsb, &QScrollBar::actionTriggered, w, [browse](int action) {
        if (auto b = browse()) b->guarded([&b, action] { b->vScrollAction(action); });
    });
    QObject::connect(q_->vsb, &QScrollBar::sliderReleased, w, [browse] {
        auto b = browse();
        if (!b || b->softTrack) return;
        b->guarded([&b] {
            b->goPos(b->q_->vsb->value());
            b->stabilizeNow();
        });
    });
    QObject::connect(q_->hsb, &QScrollBar::valueChanged, w, [browse](int v) {
        if (auto b = browse()) b->setHOffset(v);
    });
    return w;
}

QWidget* XbpBrowse::clientWidget() const { return q_->host ? q_->host.data() : widget(); }

void XbpBrowse::afterCreate() {
    for (const auto& c : columns_)
        if (!c->isCreated()) c->create();
    layoutColumns();
    schedule();
}

void XbpBrowse::destroy() {
    XbpPart::destroy();
    columns_.clear();
}

int XbpBrowse::totalWidth() const {
    int w = 0;
    for (const auto& c : columns_) w += c->width();
    return w;
}

void XbpBrowse::layoutColumns() {
    QWidget* w = widget();
    if (!w || !q_->host || isDestroyed()) return;
    // The caption line takes its height off the top of the browse's rectangle.
    captionH_ = caption_.empty() ? 0 : std::min(w->height(), QFontMetrics(w->font()).height() + 4);
    q_->caption->setVisible(captionH_ > 0);
    if (captionH_ > 0) q_->caption->setGeometry(0, 0, w->width(), captionH_);
    const bool showV = vScroll && posBlock.isBlock();
    const int vw = showV ? q_->vsb->sizeHint().width() : 0;
    const int hostW = std::max(0, w->width() - vw);
    const int total = totalWidth();
    const bool showH = hScroll && total > hostW;
    const int hh = showH ? q_->hsb->sizeHint().height() : 0;
    const int hostH = std::max(0, w->height() - captionH_ - hh);
    q_->host->setGeometry(0, captionH_, hostW, hostH);
    q_->vsb->setVisible(showV);
    if (showV) q_->vsb->setGeometry(hostW, captionH_, vw, hostH);
    q_->hsb->setVisible(showH);
    hOffset_ = std::clamp(hOffset_, 0, std::max(0, total - hostW));
    if (showH) {
        const QSignalBlocker block(q_->hsb);
        q_->hsb->setGeometry(0, captionH_ + hostH, hostW, hh);
        q_->hsb->setRange(0, total - hostW);
        q_->hsb->setPageStep(std::max(1, hostW));
        q_->hsb->setSingleStep(kPanStep);
        q_->hsb->setValue(hOffset_);
    }
    int textH = 0, rowH = 0;
    bool anyHeading = false, anyFooter = false;
    for (const auto& c : columns_) {
        textH = std::max(textH, c->textHeight());
        rowH = std::max(rowH, c->rowHeight());
        anyHeading = anyHeading || !c->headingText().empty();
        anyFooter = anyFooter || !c->footingText().empty();
    }
    headingH_ = anyHeading ? textH + 6 : 0;
    footerH_ = anyFooter ? textH + 6 : 0;
    rowH = std::max(rowH, 1);
    const int dataH = std::max(0, hostH - headingH_ - footerH_);
    const int rows = std::max(1, dataH / rowH);
    int x = -hOffset_;
    for (const auto& c : columns_) {
        if (!c->isCreated()) continue;
        c->setPosAndSize({x, 0}, {c->width(), hostH});
        c->layoutAreas(headingH_, dataH, footerH_, rowH);
        c->setRowCount(rows);
        x += c->width();
    }
    if (rows != engine_.rowCount()) {
        engine_.setRowCount(rows);
        phyPos_.assign(rows, 0);
        schedule();
    }
}

void XbpBrowse::setHOffset(int x) {
    const int hostW = q_->host ? q_->host->width() : 0;
    x = std::clamp(x, 0, std::max(0, totalWidth() - hostW));
    if (x == hOffset_) return;
    hOffset_ = x;
    layoutColumns();
}

void XbpBrowse::ensureColumnVisible() {
    if (!q_->host || colPos_ < 1) return;
    int x = 0;
    for (int i = 1; i < colPos_; ++i) x += columns_[i - 1]->width();
    const int w = columns_[colPos_ - 1]->width();
    const int hostW = q_->host->width();
    if (x < hOffset_) setHOffset(x);
    else if (x + w > hOffset_ + hostW) setHOffset(x + w - hostW);
}

// ---- vertical scroll bar over the position blocks ---------------------------------------

void XbpBrowse::syncVScroll() {
    QScrollBar* sb = q_->vsb;
    if (!sb || !sb->isVisibleTo(widget()) || !posBlock.isBlock()) return;
    const int first = firstPosBlock.isBlock() ? intOf(evalBlock(firstPosBlock)) : 0;
    const int last = lastPosBlock.isBlock() ? intOf(evalBlock(lastPosBlock), 100) : 100;
    const QSignalBlocker block(sb);
    sb->setRange(first, std::max(first, last));
    sb->setPageStep(std::max(1, (last - first) / 10));
    sb->setValue(intOf(evalBlock(posBlock)));
}

void XbpBrowse::vScrollAction(int action) {
    QScrollBar* sb = q_->vsb;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: down(); break;
        case QAbstractSlider::SliderSingleStepSub: up(); break;
        case QAbstractSlider::SliderPageStepAdd: pageDown(); break;
        case QAbstractSlider::SliderPageStepSub: pageUp(); break;
        case QAbstractSlider::SliderToMinimum: goTop(); break;
        case QAbstractSlider::SliderToMaximum: goBottom(); break;
        case QAbstractSlider::SliderMove:
            if (softTrack) {
                goPos(sb->sliderPosition());
                stabilizeNow();
            }
            return;  // the thumb stays where it is dragged
        default: return;
    }
    stabilizeNow();
    // The slider applies its own step after this signal: it shall show the source's position.
    if (sb && posBlock.isBlock()) sb->setSliderPosition(intOf(evalBlock(posBlock)));
}

void XbpBrowse::goPos(double pos) {
    if (goPosBlock.isBlock()) evalBlock(goPosBlock, {Value(pos)});
    engine_.refreshAll();
}

}  // namespace zev::xbp
