// XbpTabPage: pages lying on each other, each with its own tab at the top (from preOffset to
// 100 - postOffset percent of the width). The program decides which page is in front with
// minimize()/maximize(); a click on a tab posts a tab-activate event to its page.
#pragma once

#include <map>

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

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    void sizeChanged() override;

private:
    void applyState();
    void placeScrolled();
    bool minimized_ = false;
    int scrolled_ = 0;                      // how far the parts are moved down (up: negative)
    std::map<const QWidget*, int> homeY_;  // their places before the first move
};

}  // namespace zev::xbp
