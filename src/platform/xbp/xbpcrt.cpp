#include "platform/xbp/xbpcrt.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"

namespace zev::xbp {

namespace {

// The sixteen text-console colours.
constexpr QRgb kCrtPalette[16] = {
    qRgb(0, 0, 0),       qRgb(0, 0, 170),     qRgb(0, 170, 0),     qRgb(0, 170, 170),
    qRgb(170, 0, 0),     qRgb(170, 0, 170),   qRgb(170, 85, 0),    qRgb(170, 170, 170),
    qRgb(85, 85, 85),    qRgb(85, 85, 255),   qRgb(85, 255, 85),   qRgb(85, 255, 255),
    qRgb(255, 85, 85),   qRgb(255, 85, 255),  qRgb(255, 255, 85),  qRgb(255, 255, 255),
};

// The text consoles in the order they were made (destroyed ones are skipped).
std::vector<std::weak_ptr<XbpPart>>& consoles() {
    static std::vector<std::weak_ptr<XbpPart>> list;
    return list;
}

XbpCrt* liveCrt(const XbpPtr& p) {
    auto* c = dynamic_cast<XbpCrt*>(p.get());
    return c && !c->isDestroyed() ? c : nullptr;
}

class CrtWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

void CrtWidget::paintEvent(QPaintEvent*) {
    auto* crt = dynamic_cast<XbpCrt*>(XbpPart::fromWidget(this));
    if (!crt) return;
    const CrtScreen& s = crt->screen();
    const double cw = crt->cellWidth(), ch = crt->cellHeight();
    QPainter p(this);
    const QFont textFont = compoundFont(crt->fontName);
    // Frame and block characters are drawn a cell high, so that frames join up.
    QFont frameFont(fontFamily("Courier New").c_str());
    frameFont.setPixelSize(std::max(1, static_cast<int>(std::ceil(ch))));
    auto x = [cw](int c) { return static_cast<int>(std::floor(c * cw)); };
    auto y = [ch](int r) { return static_cast<int>(std::floor(r * ch)); };
    for (int r = 0; r < s.rows(); ++r) {
        for (int c = 0; c < s.cols(); ++c) {
            const QRect cell(QPoint(x(c), y(r)), QPoint(x(c + 1) - 1, y(r + 1) - 1));
            const int attr = s.attrAt(r, c);
            p.fillRect(cell, QColor(kCrtPalette[(attr >> 4) & 0x0F]));
            const unsigned char chr = s.charAt(r, c);
            if (chr == ' ') continue;
            const char32_t u = cp850ToUnicode(chr);
            p.setFont(u >= 0x2500 && u <= 0x259F ? frameFont : textFont);
            p.setPen(QColor(kCrtPalette[attr & 0x0F]));
            p.drawText(cell, Qt::AlignCenter, QString(QChar(static_cast<char16_t>(u))));
        }
    }
    if (s.cursorOn() && s.col() < s.cols()) {
        const int r = s.row(), c = s.col();
        p.fillRect(QRect(QPoint(x(c), y(r + 1) - 3), QPoint(x(c + 1) - 1, y(r + 1) - 1)),
                   QColor(kCrtPalette[s.attrAt(r, c) & 0x0F]));
    }
}

int intOf(const Value& v, int dflt) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }

}  // namespace

XbpCrt::XbpCrt(int rows, int cols) : screen_(rows, cols) {}

void XbpCrt::initCrt(const Value& parent, const Value& owner, const Value& pos, const Value& rows,
                     const Value& cols, const Value& t, const Value& visible) {
    if (!isCreated() && (rows.isNum() || cols.isNum()))
        screen_ = CrtScreen(intOf(rows, screen_.rows()), intOf(cols, screen_.cols()));
    if (t.isChar()) title = t;
    XbpPart::init(parent, owner, pos, {}, {}, visible);
}

double XbpCrt::cellWidth() const { return fontWidth > 0 ? fontWidth : desktopSize().w / 80.0; }
double XbpCrt::cellHeight() const { return fontHeight > 0 ? fontHeight : desktopSize().h / 28.0; }

void XbpCrt::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                    const Value& presParam, const Value& visible) {
    fontWidth = cellWidth();
    fontHeight = cellHeight();
    initSize_ = sizeValue({static_cast<int>(std::lround(screen_.cols() * fontWidth)),
                           static_cast<int>(std::lround(screen_.rows() * fontHeight))});
    XbpPart::create(parent, owner, pos, {}, presParam, visible);
}

QWidget* XbpCrt::makeWidget(QWidget* parentWidget) {
    auto* w = new CrtWidget(parentWidget);
    if (!parentWidget) {
        w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
        w->setWindowTitle(QString::fromStdU16String(toUtf16(title.isChar() ? title.str() : std::string())));
    }
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
}

void XbpCrt::afterCreate() {
    std::weak_ptr<XbpPart> weak = selfPart();
    screen_.onChange = [weak] {
        if (auto p = weak.lock(); p && p->widget()) p->widget()->update();
    };
    consoles().push_back(weak);
}

void XbpCrt::beforeDestroy() {
    screen_.onChange = nullptr;
    modalRemove(this);
    auto& list = consoles();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::weak_ptr<XbpPart>& w) {
                                  auto p = w.lock();
                                  return !p || p.get() == this;
                              }),
               list.end());
}

void XbpCrt::setTitle(const Value& t) {
    title = t;
    if (QWidget* w = widget(); w && w->isWindow())
        w->setWindowTitle(QString::fromStdU16String(toUtf16(t.isChar() ? t.str() : std::string())));
}

bool XbpCrt::setModalState(int state) {
    if (state == 2) modalPush(selfPart());
    else modalRemove(this);
    return true;
}

int XbpCrt::modalState() const { return isModal(this) ? 2 : 1; }

void XbpCrt::close(const Value& mp1, const Value& mp2) {
    if (slot(Slot::Close).isBlock()) callSlot(Slot::Close, mp1, mp2);
    else PostAppEvent(xbeP_Keyboard, Value(xbeK_PGDN), Value(), selfPart());
}

// ---- the current console ----------------------------------------------------------------

CrtScreen& nullConsole() {
    static CrtScreen screen;
    return screen;
}

CrtScreen& console() {
    if (XbpCrt* app = liveCrt(appWindow())) return app->screen();
    auto& list = consoles();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (XbpCrt* c = liveCrt(it->lock())) return c->screen();
    return nullConsole();
}

int menuTo(int start) { return console().menuTo(start, readConsoleKey); }

}  // namespace zev::xbp
