// XbpBrowse: a record browse of our own, a custom-painted window that knows nothing of the
// data: it moves the data source through its navigation blocks and reads the cells through
// its columns' data links, with the classic stabilisation (BrowseEngine). Navigation
// messages record pending moves and stabilise at the next forceStable() (the browse's own
// key handling does it at once; messages sent by code are stabilised when the program
// next waits for an event). A vertical scroll bar follows the position blocks, a
// horizontal one pans the columns. A caption, when set, is a line above the columns inside
// the browse's own rectangle.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/xbp/xbpbrowse_engine.h"
#include "platform/xbp/xbpcolumn.h"
#include "platform/xbp/xbppart.h"

class QScrollBar;

namespace zev::xbp {

enum XbpBrowseCursor : int { XBPBRW_CURSOR_NONE = 1, XBPBRW_CURSOR_CELL = 2, XBPBRW_CURSOR_ROW = 3 };

class XbpBrowse : public XbpPart {
public:
    XbpBrowse();
    ~XbpBrowse() override;
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    void destroy() override;

    // Navigation blocks: skip(n) -> rows moved; go top; go bottom; record number; relative
    // position (posBlock), go to a relative position (goPosBlock), its range.
    Value skipBlock, goTopBlock, goBottomBlock, phyPosBlock;
    Value posBlock, goPosBlock, firstPosBlock, lastPosBlock;
    int cursorMode = XBPBRW_CURSOR_CELL;
    // Scroll-bar dragging moves the data at once (else when the thumb is released).
    bool softTrack = true;
    bool hScroll = true;
    bool vScroll = true;

    // The caption line above the columns (code-page-850 text; empty: no line).
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& text);

    // ---- columns ----------------------------------------------------------------------
    // Adds a column (created here when the browse exists); answers it.
    XbpColumnPtr addColumn(const XbpColumnPtr& column);
    // A column over a data link, with optional width, heading and footer.
    XbpColumnPtr addColumn(const Value& dataLink, int width = 0, const std::string& heading = {},
                           const std::string& footer = {});
    int colCount() const { return static_cast<int>(columns_.size()); }
    XbpColumnPtr getColumn(int n) const;
    int colPos() const { return colPos_; }
    void setColPos(int n);
    int rowPos() const { return engine_.rowPos(); }
    int rowCount() const { return engine_.rowCount(); }
    bool hitTop() const { return engine_.hitTop(); }
    bool hitBottom() const { return engine_.hitBottom(); }
    bool stable() const { return engine_.stable(); }
    // The record number read with each row (phyPosBlock), 0 when none.
    int rowPhyPos(int row) const;

    // ---- navigation -------------------------------------------------------------------
    void up();
    void down();
    void pageUp();
    void pageDown();
    void goTop();
    void goBottom();
    void firstCol();
    void lastCol();
    void left();
    void right();
    void panLeft();
    void panRight();
    void panHome();
    void panEnd();
    void refreshAll();
    void refreshCurrent();
    void refreshRows(int from, int to);
    bool stabilize();
    void forceStable();
    // Stabilises without first raising an error kept from work that Qt started.
    void stabilizeNow();
    void guarded(const std::function<void()>& fn);

    // Default keys: Up, Down, PgUp, PgDn, Ctrl+PgUp/Ctrl+Home top, Ctrl+PgDn/Ctrl+End
    // bottom, Left, Right, Home first and End last column, Enter selects the row.
    void keyboard(int nKey) override;
    Value handleEvent(int nEvent, const Value& mp1, const Value& mp2) override;
    // A click in a column's data area posts the cell-clicked event to the browse; handling
    // it moves the cursor to that cell (goCell). A double click selects the row. The wheel
    // posts the wheel event; handling it moves a row per notch.
    void cellClicked(XbpColumn* column, int row);
    void goCell(int row, int col);
    void wheel(int notches);
    void cellSelected();

    // ---- layout -----------------------------------------------------------------------
    QWidget* clientWidget() const override;
    // Places the columns in the column area (heading, data rows, footer, panning).
    void layoutColumns();
    int captionHeight() const { return captionH_; }
    int headingHeight() const { return headingH_; }
    int footerHeight() const { return footerH_; }
    int hOffset() const { return hOffset_; }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    void sizeChanged() override { layoutColumns(); }

private:
    struct Qt;
    void makeHooks();
    int skip(int n);
    void readRow(int row);
    void clearRow(int row);
    void shiftRows(int delta);
    void hilite(int row, bool on);
    void schedule();
    void rethrowPending();
    void ensureColumnVisible();
    void syncVScroll();
    void vScrollAction(int action);
    void goPos(double pos);
    void setHOffset(int x);
    int totalWidth() const;

    std::vector<XbpColumnPtr> columns_;
    BrowseEngine engine_;
    std::vector<int> phyPos_;
    int colPos_ = 0;
    int hilitedCol_ = 0;
    int hOffset_ = 0;
    int captionH_ = 0, headingH_ = 0, footerH_ = 0;
    std::string caption_;
    bool scheduled_ = false;
    std::exception_ptr pendingError_;
    std::unique_ptr<Qt> q_;
};

using XbpBrowsePtr = std::shared_ptr<XbpBrowse>;

// Registers the class functions XbpBrowse() and XbpColumn() for run-time expressions.
void registerBrowseClasses();

}  // namespace zev::xbp
