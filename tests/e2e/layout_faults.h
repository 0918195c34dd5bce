// What a user would find cut on a screen: a part sticking out of the part that holds it, and a
// list column narrower than its heading or the texts it shows (column widths of mask rows are
// design pixels, not characters, and grow with the desktop as the fonts do). One line per
// fault, "" when nothing is cut.
#pragma once

#include <QFontMetrics>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/xbp/events.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/xbpcolumn.h"
#include "platform/xbp/xbppart.h"

namespace zev::e2e::layout {

// The desktop the screens are laid out on: `width` wide, 4:3.
inline void onDesktop(xbp::ScriptedUser& s, int width) {
    s.check([width] { xbp::setDesktopSize({width, width * 3 / 4}); });
}

inline std::string describe(const xbp::XbpPtr& p) {
    Value caption;
    try {
        caption = p->send("caption");
    } catch (...) {  // a part without caption
    }
    return p->className() + (caption.isChar() ? " \"" + caption.str() + "\"" : std::string());
}

inline std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

inline std::string text(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "-" + std::to_string(r.right() + 1) + "," +
           std::to_string(r.bottom() + 1);
}

// The blank a cell keeps on either side of its text.
constexpr int kPadding = 3;

inline int textWidth(const xbp::XbpColumn& col, const std::string& text) {
    return QFontMetrics(col.qfont()).horizontalAdvance(QString::fromStdU16String(toUtf16(trim(text))));
}

// The room a part has in the part holding it. A window manager takes the title bar of a
// window out of its height, about 25 design units of an 800-pixel desktop, and the drawing
// area keeps its lower left corner: what lies higher up is cut.
inline QRect room(const xbp::XbpPtr& holder, const QWidget& holderWidget) {
    QRect r = holderWidget.rect();
    if (holder->parent() && holder->parent()->isDerivedFrom("XbpDialog")) {
        const double nV = xbp::desktopSize().w / 800.0;
        r.adjust(0, static_cast<int>(25 * nV), 0, 0);
    }
    return r;
}

inline void collectFaults(const xbp::XbpPtr& p, std::vector<std::string>& out) {
    for (const xbp::XbpPtr& c : p->childList()) {
        if (!c->isVisible()) continue;
        if (auto b = std::dynamic_pointer_cast<xbp::XbpBrowse>(c)) b->forceStable();  // every row read
        if (auto col = std::dynamic_pointer_cast<xbp::XbpColumn>(c)) {
            std::vector<std::string> texts{col->headingText()};
            for (int row = 1; row <= 20; ++row)
                if (!col->cell(row).empty) texts.push_back(col->cell(row).text);
            for (const std::string& t : texts)
                if (col->width() < textWidth(*col, t) + 2 * kPadding)
                    out.push_back("column \"" + col->headingText() + "\" (" + std::to_string(col->width()) +
                                  " px) cuts \"" + trim(t) + "\" (" + std::to_string(textWidth(*col, t)) + " px)");
            continue;
        }
        QWidget* w = c->widget();
        if (w && w->parentWidget() && !room(p, *w->parentWidget()).contains(w->geometry()))
            out.push_back(describe(c) + " sticks out of " + describe(p) + ": " + text(w->geometry()) + " in " +
                          text(room(p, *w->parentWidget())));
        collectFaults(c, out);
    }
}

inline std::string faultsOf(const xbp::XbpPtr& window) {
    std::vector<std::string> faults;
    if (window) collectFaults(window, faults);
    std::string out;
    for (const std::string& f : faults) out += f + "\n";
    return out;
}

}  // namespace zev::e2e::layout
