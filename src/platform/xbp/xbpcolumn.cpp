#include "platform/xbp/xbpcolumn.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/look.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::xbp {

namespace {

constexpr int kPadding = 3;

QString qtext(const std::string& cp850) { return QString::fromStdU16String(toUtf16(cp850)); }

int intOf(const Value& v) { return v.isNum() ? static_cast<int>(v.n()) : 0; }

// The text a value is shown with: through the picture when there is one.
std::string cellText(const Value& v, const Value& picture) {
    const std::string pic = picture.isChar() ? picture.str() : std::string();
    switch (v.valType()) {
        case 'C': return pic.empty() ? v.str() : transformC(v.str(), pic);
        case 'N': return pic.empty() ? strDefault(v.n(), v.width(), v.dec()) : transformN(v.n(), v.width(), v.dec(), pic);
        case 'D': return transformD(v.d(), pic);
        case 'L': return transformL(v.l(), pic);
        default: return {};
    }
}

// The column separator line on the right edge.
class ColumnWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(width() - 1, 0, width() - 1, height());
    }
};

class AreaWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

void paintCaption(QPainter& p, const QRect& r, const std::string& text, bool heading) {
    p.fillRect(r, QColor(240, 240, 240));
    p.setPen(QColor(160, 160, 160));
    p.drawLine(r.left(), heading ? r.bottom() : r.top(), r.right(), heading ? r.bottom() : r.top());
    p.setPen(Qt::black);
    p.drawText(r.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, qtext(text));
}

QColor colorOr(int number, const QColor& dflt) {
    const QColor c = windowColor(number);
    return c.isValid() ? c : dflt;
}

void paintCells(QPainter& p, const XbpColumn& col, int width) {
    const int rowH = col.layoutRowHeight();
    const QColor baseFg = colorOr(col.colorFG(), Qt::black);
    const QColor baseBg = colorOr(col.colorBG(), Qt::white);
    const QPalette pal = QApplication::palette();
    const int rows = rowH > 0 ? (p.device()->height() + rowH - 1) / rowH : 0;
    for (int row = 1; row <= rows; ++row) {
        const XbpColumn::Cell& c = col.cell(row);
        const QRect r(0, (row - 1) * rowH, width, rowH);
        const bool hi = col.hilitedRow() == row && !col.hiliteFramed();
        QColor bg = c.hasBg ? colorOr(c.bg, baseBg) : baseBg;
        QColor fg = c.hasFg ? colorOr(c.fg, baseFg) : baseFg;
        if (hi) {
            bg = pal.color(QPalette::Active, QPalette::Highlight);
            fg = pal.color(QPalette::Active, QPalette::HighlightedText);
        }
        p.fillRect(r, bg);
        if (!c.empty) {
            p.setPen(fg);
            const Qt::Alignment a = (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.drawText(r.adjusted(kPadding, 0, -kPadding, 0), a, qtext(c.text));
        }
        if (col.hilitedRow() == row && col.hiliteFramed()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

void AreaWidget::paintEvent(QPaintEvent*) {
    auto* area = dynamic_cast<XbpCellGroup*>(XbpPart::fromWidget(this));
    XbpColumn* col = area ? area->column() : nullptr;
    if (!col) return;
    QPainter p(this);
    p.setFont(col->qfont());
    switch (area->kind()) {
        case XbpCellGroup::Kind::Heading: paintCaption(p, rect(), col->headingText(), true); break;
        case XbpCellGroup::Kind::Footer: paintCaption(p, rect(), col->footingText(), false); break;
        case XbpCellGroup::Kind::Data: paintCells(p, *col, width()); break;
    }
}

}  // namespace

// ---- cell areas -----------------------------------------------------------------------

XbpColumn* XbpCellGroup::column() const { return dynamic_cast<XbpColumn*>(parent().get()); }

QWidget* XbpCellGroup::makeWidget(QWidget* parentWidget) {
    auto* w = new AreaWidget(parentWidget);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

Value XbpCellGroup::cellRect(int row) const {
    XbpColumn* col = column();
    const int rowH = kind_ == Kind::Data && col ? col->layoutRowHeight() : currentSize().h;
    const int h = currentSize().h;
    if (row < 1 || rowH <= 0 || (row - 1) * rowH >= h) return {};
    const int y2 = h - (row - 1) * rowH;
    return Value::array({Value(0), Value(y2 - rowH), Value(currentSize().w), Value(y2)});
}

int XbpCellGroup::cellFromPos(XbpPoint p) const {
    XbpColumn* col = column();
    const int rowH = kind_ == Kind::Data && col ? col->layoutRowHeight() : currentSize().h;
    const int h = currentSize().h;
    if (rowH <= 0 || p.x < 0 || p.x >= currentSize().w || p.y < 0 || p.y >= h) return 0;
    return (h - 1 - p.y) / rowH + 1;
}

void XbpCellGroup::lbDown(const Value& pos, const Value& mp2) {
    detail::replayNativeMouse(this, xbeM_LbDown);
    callSlot(Slot::LbDown, pos, mp2);
    XbpColumn* col = column();
    if (isDestroyed() || kind_ != Kind::Data || !col) return;
    if (XbpBrowse* b = col->browser()) b->cellClicked(col, cellFromPos(pointOf(pos)));
}

void XbpCellGroup::lbDblClick(const Value& pos, const Value& mp2) {
    detail::replayNativeMouse(this, xbeM_LbDblClick);
    callSlot(Slot::LbDblClick, pos, mp2);
    XbpColumn* col = column();
    if (isDestroyed() || kind_ != Kind::Data || !col) return;
    if (XbpBrowse* b = col->browser()) b->cellSelected();
}

// ---- column ---------------------------------------------------------------------------

QWidget* XbpColumn::makeWidget(QWidget* parentWidget) {
    auto* w = new ColumnWidget(parentWidget);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

XbpCellGroupPtr XbpColumn::makeArea(XbpCellGroup::Kind kind) {
    auto area = std::make_shared<XbpCellGroup>(kind);
    area->init(Value(ObjectPtr(selfPart())));
    area->create();
    return area;
}

void XbpColumn::afterCreate() {
    heading_ = makeArea(XbpCellGroup::Kind::Heading);
    data_ = makeArea(XbpCellGroup::Kind::Data);
    footing_ = makeArea(XbpCellGroup::Kind::Footer);
    measure(headingText());
    measure(footingText());
}

void XbpColumn::destroy() {
    heading_.reset();
    data_.reset();
    footing_.reset();
    XbpPart::destroy();
}

void XbpColumn::setPresParam(const Value& list) {
    XbpPart::setPresParam(list);
    if (!isCreated()) return;
    measure(headingText());
    measure(footingText());
    relayoutBrowse();
}

void XbpColumn::relayoutBrowse() {
    if (XbpBrowse* b = browser(); b && isCreated()) b->layoutColumns();
}

XbpBrowse* XbpColumn::browser() const { return dynamic_cast<XbpBrowse*>(parent().get()); }

std::string XbpColumn::headingText() const {
    const Value v = presParamValue(XBP_PP_COL_HA_CAPTION);
    return v.isChar() ? v.str() : std::string();
}

std::string XbpColumn::footingText() const {
    const Value v = presParamValue(XBP_PP_COL_FA_CAPTION);
    return v.isChar() ? v.str() : std::string();
}

int XbpColumn::textHeight() const { return QFontMetrics(qfont()).height(); }

int XbpColumn::rowHeight() const {
    return std::max(intOf(presParamValue(XBP_PP_COL_DA_ROWHEIGHT)), textHeight() + 2);
}

int XbpColumn::width() const {
    const int fixed = intOf(presParamValue(XBP_PP_COL_DA_COLWIDTH));
    if (fixed > 0) return fixed;
    return autoWidth_ > 0 ? autoWidth_ : QFontMetrics(qfont()).averageCharWidth() * 10 + 2 * kPadding;
}

// Without a width code the column takes the widest of its heading, its footer and the first
// value read.
void XbpColumn::measure(const std::string& text, int trailingBlanks) {
    if (text.empty() && trailingBlanks == 0) return;
    const QFontMetrics fm(qfont());
    const int w = fm.horizontalAdvance(qtext(text)) + trailingBlanks * fm.averageCharWidth() + 2 * kPadding + 2;
    autoWidth_ = std::max(autoWidth_, w);
}

void XbpColumn::hiliteRow(int row, bool hilite, bool frame, bool repaint) {
    const int old = hiliteRow_;
    hiliteRow_ = hilite ? row : (row == hiliteRow_ ? 0 : hiliteRow_);
    hiliteFrame_ = hilite && frame;
    if (!repaint || !data_) return;
    for (int r : {old, row}) {
        const Value rect = data_->cellRect(r);
        if (rect.isArray()) data_->invalidateRect(rect);
    }
}

void XbpColumn::refreshRows(int from, int to) {
    if (XbpBrowse* b = browser()) b->refreshRows(from, to);
}

XbpColumn::Cell XbpColumn::readCell() const {
    Cell c;
    if (!dataLink.isBlock()) return c;
    const Value v = evalBlock(dataLink);
    c.text = cellText(v, picture);
    c.right = v.isNum();
    c.empty = false;
    if (colorBlock.isBlock()) {
        const Value colors = evalBlock(colorBlock, {v});
        if (colors.isArray() && colors.at(1).isNum()) {
            c.hasFg = true;
            c.fg = intOf(colors.at(1));
        }
        if (colors.isArray() && colors.at(2).isNum()) {
            c.hasBg = true;
            c.bg = intOf(colors.at(2));
        }
    }
    return c;
}

void XbpColumn::setRowCount(int n) { cells_.resize(std::max(0, n)); }

void XbpColumn::setCell(int row, Cell c) {
    if (row < 1 || row > static_cast<int>(cells_.size())) return;
    if (!c.empty && !valueMeasured_) {
        valueMeasured_ = true;
        const int before = autoWidth_;
        // A padded character value keeps room for the characters its blanks stand for.
        const size_t end = c.text.find_last_not_of(' ');
        const size_t kept = end == std::string::npos ? 0 : end + 1;
        measure(c.text.substr(0, kept), static_cast<int>(c.text.size() - kept));
        if (before != autoWidth_) relayoutBrowse();
    }
    cells_[row - 1] = std::move(c);
    if (data_) data_->invalidateRect(data_->cellRect(row));
}

void XbpColumn::clearCell(int row) { setCell(row, Cell{}); }

void XbpColumn::shiftCells(int delta) {
    const int n = static_cast<int>(cells_.size());
    std::vector<Cell> next(n);
    for (int r = 0; r < n; ++r)
        if (r + delta >= 0 && r + delta < n) next[r] = cells_[r + delta];
    cells_ = std::move(next);
    if (data_) data_->invalidateRect();
}

const XbpColumn::Cell& XbpColumn::cell(int row) const {
    static const Cell none;
    if (row < 1 || row > static_cast<int>(cells_.size())) return none;
    return cells_[row - 1];
}

void XbpColumn::layoutAreas(int headingH, int dataH, int footerH, int rowH) {
    rowH_ = rowH;
    const int w = currentSize().w;
    if (footing_) footing_->setPosAndSize({0, 0}, {w, footerH});
    if (data_) data_->setPosAndSize({0, footerH}, {w, dataH});
    if (heading_) heading_->setPosAndSize({0, footerH + dataH}, {w, headingH});
}

}  // namespace zev::xbp
