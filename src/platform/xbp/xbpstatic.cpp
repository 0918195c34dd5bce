#include "platform/xbp/xbpstatic.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QFontMetrics>
#include <QWidget>

#include "platform/base/cp850.h"
#include "platform/xbp/texture_fill.h"
#include "platform/xbp/xbpbitmap.h"

namespace zev::xbp {

namespace {

Qt::Alignment alignmentOf(int options) {
    // The centre flag alone centres both ways.
    if (options == XBPSTATIC_TEXT_CENTER) return Qt::AlignCenter;
    Qt::Alignment a = (options & XBPSTATIC_TEXT_RIGHT) ? Qt::AlignRight
                      : (options & XBPSTATIC_TEXT_CENTER) ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    a |= (options & XBPSTATIC_TEXT_VCENTER) ? Qt::AlignVCenter
         : (options & XBPSTATIC_TEXT_BOTTOM) ? Qt::AlignBottom
                                             : Qt::AlignTop;
    return a;
}

class StaticWidget : public QWidget {
public:
    explicit StaticWidget(QWidget* parent) : QWidget(parent) { tilesOwnTexture(this); }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::PaletteChange) syncTextureFill(this);
        QWidget::changeEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        paintTexture(this, e->region());
        auto* part = dynamic_cast<XbpStatic*>(XbpPart::fromWidget(this));
        QPainter p(this);
        if (part && part->widget() == this) {
            paintType(p, *part);
            part->nativePaint(p, e->rect());
        }
    }

private:
    QString text(const XbpStatic& s) const {
        return QString::fromStdU16String(toUtf16(s.shownCaption()));
    }

    void paintType(QPainter& p, XbpStatic& s) {
        QRect r = rect();
        switch (s.type) {
        case XBPSTATIC_TYPE_TEXT: {
            int flags = int(alignmentOf(s.options));
            if (s.options & XBPSTATIC_TEXT_WORDBREAK) flags |= Qt::TextWordWrap;
            p.setFont(s.textFont());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, flags, s.textShown());
            break;
        }
        case XBPSTATIC_TYPE_GROUPBOX: {
            QFontMetrics fm(font());
            int top = fm.height() / 2;
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, top, -1, -1));
            QString t = text(s);
            if (!t.isEmpty()) {
                QRect tr(8, 0, fm.horizontalAdvance(t) + 6, fm.height());
                p.fillRect(tr, palette().color(QPalette::Window));
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(tr, Qt::AlignCenter, t);
            }
            break;
        }
        case XBPSTATIC_TYPE_FGNDFRAME:
        case XBPSTATIC_TYPE_BGNDFRAME:
        case XBPSTATIC_TYPE_HALFTONEFRAME:
            p.setPen(palette().color(QPalette::WindowText));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case XBPSTATIC_TYPE_RECESSEDRECT:
        case XBPSTATIC_TYPE_RECESSEDBOX:
        case XBPSTATIC_TYPE_RAISEDRECT:
        case XBPSTATIC_TYPE_RAISEDBOX: {
            bool sunken = s.type == XBPSTATIC_TYPE_RECESSEDRECT || s.type == XBPSTATIC_TYPE_RECESSEDBOX;
            QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
            p.setPen(sunken ? dark : light);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(sunken ? light : dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            break;
        }
        case XBPSTATIC_TYPE_BITMAP: {
            QImage img;
            const Value& c = s.caption();
            if (c.isNum()) img = bitmapResource(static_cast<int>(c.n()));
            else if (c.isObject())
                if (auto b = std::dynamic_pointer_cast<XbpBitmap>(c.obj())) img = b->image();
            if (!img.isNull()) p.drawImage(QPoint(0, 0), img);
            break;
        }
        default:
            break;  // areas and rectangles: the background does it
        }
    }
};

}  // namespace

QFont fittingFont(const QFont& font, const QString& text, int width) {
    auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= width; };
    if (text.isEmpty() || fits(font)) return font;
    // Narrower letters first, so the text keeps its height; a smaller size only when that is
    // not enough.
    QFont f = font;
    for (int stretch = 95; stretch >= 70; stretch -= 5) {
        f.setStretch(stretch);
        if (fits(f)) return f;
    }
    const bool pixels = f.pixelSize() > 0;
    for (double size = pixels ? f.pixelSize() : f.pointSizeF(); size > (pixels ? 6 : 4.5);) {
        size -= pixels ? 1 : 0.5;
        if (pixels) f.setPixelSize(static_cast<int>(size));
        else f.setPointSizeF(size);
        if (fits(f)) return f;
    }
    return f;
}

QFont XbpStatic::textFont() const {
    QWidget* w = widget();
    const QFont font = w ? w->font() : qfont();
    if (!w || type != XBPSTATIC_TYPE_TEXT || (options & XBPSTATIC_TEXT_WORDBREAK)) return font;
    return fittingFont(font, QString::fromStdU16String(toUtf16(shownCaption())), w->width());
}

QString XbpStatic::textShown() const {
    const QString t = QString::fromStdU16String(toUtf16(shownCaption()));
    QWidget* w = widget();
    if (!w || type != XBPSTATIC_TYPE_TEXT || (options & XBPSTATIC_TEXT_WORDBREAK)) return t;
    // Too long even for the smallest letters: the beginning is shown, the end marked as cut.
    return QFontMetrics(textFont()).elidedText(t, Qt::ElideRight, w->width());
}

std::string stripTilde(const std::string& caption) {
    std::string out;
    for (char c : caption)
        if (c != '~') out += c;
    return out;
}

std::string XbpStatic::shownCaption() const { return caption_.isChar() ? stripTilde(caption_.str()) : std::string(); }

bool XbpStatic::setCaption(const Value& c) {
    caption_ = c;
    if (QWidget* w = widget()) w->update();
    return true;
}

QWidget* XbpStatic::makeWidget(QWidget* parentWidget) {
    auto* w = new StaticWidget(parentWidget);
    bool filled = type == XBPSTATIC_TYPE_FGNDRECT || type == XBPSTATIC_TYPE_BGNDRECT ||
                  type == XBPSTATIC_TYPE_HALFTONERECT;
    w->setAutoFillBackground(filled);
    syncTextureFill(w);
    return w;
}

const ClassDesc& XbpStatic::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpStatic", {&XbpPart::xbpDesc()});
        auto S = [](Object& o) -> XbpStatic& { return static_cast<XbpStatic&>(o); };
        c.member("type", [S](Object& o) { return Value(S(o).type); },
                 [S](Object& o, const Value& v) { if (v.isNum()) S(o).type = int(v.n()); });
        c.member("options", [S](Object& o) { return Value(S(o).options); },
                 [S](Object& o, const Value& v) {
                     S(o).options = v.isNum() ? int(v.n()) : 0;
                     if (QWidget* w = S(o).widget()) w->update();
                 });
        c.member("caption", [S](Object& o) { return S(o).caption(); },
                 [S](Object& o, const Value& v) { S(o).setCaption(v); });
        c.method("setCaption", [S](Object& o, Args& a) {
            Value old = S(o).caption();
            if (a.count() > 0) S(o).setCaption(a[0]);
            return a.count() > 0 ? Value(true) : old;
        });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp
