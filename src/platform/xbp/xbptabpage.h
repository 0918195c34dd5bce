// XbpTabPage: pages lying on each other, each with its own tab at the top (from preOffset to
// 100 - postOffset percent of the width). The program decides which page is in front with
// minimize()/maximize(); a click on a tab posts a tab-activate event to its page.
// A page whose parts reach beyond it scrolls: a vertical scroll bar at its right edge and the
// mouse wheel move the parts up and down, and a part that takes the focus is moved into view.
#pragma once

#include <map>

class QScrollBar;

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

class XbpTabPage : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    Value caption;
    int preOffset = 0;
    int postOffset = 80;
    int tabHeight = 22;

    bool minimized() const { return minimized_; }
    // Only the tab stays visible; the page's parts are hidden.
    bool minimize();
    // The page comes to the front with its parts.
    bool maximize();
    bool toFront() override;
    void lbDown(const Value& pos, const Value& mp2) override;
    // The tab's rectangle in widget coordinates.
    void tabRect(int& x, int& w) const;
    // A focused widget on the page that lies outside it is brought into view: the page's
    // parts move up or down by as much. Runs at every focus change.
    void scrollIntoView(QWidget* focused);
    // How far the parts are moved up (the scroll bar's value; 0: where they were placed).
    int scrollOffset() const { return -scrolled_; }
    // Moves the parts to the offset, kept within what the parts need.
    void scrollTo(int offset);
    // The scroll bar, shown while the page is in front and its parts reach beyond it.
    QScrollBar* scrollBar() const { return bar_; }
    // Fits the scroll bar to the parts (called when parts come or go, and on resize).
    void updateScrollBar();
    // The mouse wheel over the page (notches > 0: away from the user, the parts above).
    void wheel(int notches);

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    void sizeChanged() override;

private:
    void applyState();
    void placeScrolled();
    void rememberHomes();
    // The parts' extent (home places, visible parts only) and the room shown for them.
    bool partsExtent(int& top, int& bottom) const;
    int viewTop() const { return tabHeight + 2; }
    int viewBottom() const;
    QScrollBar* bar_ = nullptr;
    bool minimized_ = false;
    int scrolled_ = 0;                      // how far the parts are moved down (up: negative)
    std::map<const QWidget*, int> homeY_;  // their places before the first move
};

}  // namespace zev::xbp
