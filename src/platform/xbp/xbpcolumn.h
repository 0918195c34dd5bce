// XbpColumn: one column of the record browse. It holds the data link that reads the cell
// value of the source's current record, the heading and footer texts, its width, an
// optional colour block, and three cell areas (heading, data area, footer) that paint the
// rows the browse has read. The data area answers cell geometry (cellRect, cellFromPos)
// and takes mouse clicks, which move the browse's cursor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

class XbpBrowse;
class XbpColumn;

// Presentation-parameter codes of browse columns. 101..115 are settings of the column's
// look that screens pass as fixed pairs; a repeated code keeps its last value.
enum XbpColumnPP : int {
    XBP_PP_COL_HA_CAPTION = 123,  // heading text
    XBP_PP_COL_FA_CAPTION = 130,  // footer text
    XBP_PP_COL_DA_COLWIDTH = 116, // width of the column in pixels
    XBP_PP_COL_DA_ROWHEIGHT = 114 // least height of a data row in pixels
};

// One of the three areas of a column.
class XbpCellGroup : public XbpPart {
public:
    enum class Kind { Heading, Data, Footer };

    explicit XbpCellGroup(Kind kind) : kind_(kind) {}
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    Kind kind() const { return kind_; }
    XbpColumn* column() const;
    // {x1, y1, x2, y2} of a row's cell in area coordinates (lower left origin); NIL for a
    // row outside the area.
    Value cellRect(int row) const;
    // The row under a point {x, y} of the area; 0 when there is none.
    int cellFromPos(XbpPoint p) const;

    // Clicks in the data area: the native click first, then the callback slot, then the
    // clicked cell is posted to the browse, which moves its cursor there when it handles it.
    void lbDown(const Value& pos, const Value& mp2) override;
    void lbDblClick(const Value& pos, const Value& mp2) override;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;

private:
    Kind kind_;
};

using XbpCellGroupPtr = std::shared_ptr<XbpCellGroup>;

class XbpColumn : public XbpPart {
public:
    // A cell as read from the source: its text and the colours of the colour block.
    struct Cell {
        std::string text;
        bool right = false;  // numbers are right-aligned
        bool hasFg = false, hasBg = false;
        int fg = 0, bg = 0;
        bool empty = true;
    };

    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    void destroy() override;
    void setPresParam(const Value& list) override;

    // The cell value of the source's current record: called without argument it reads.
    Value dataLink;
    // Called with the cell value, answers {fg, bg} (NIL elements: the default colours).
    Value colorBlock;
    // Optional picture the cell value is shown with.
    Value picture;

    std::string headingText() const;
    std::string footingText() const;
    // Width in pixels: the width code, else measured from the heading, the footer and the first
    // value read
    // (its trailing blanks at the font's average character width, so that a character field's
    // column holds as many characters as the field).
    int width() const;
    // Height a data row needs with this column's font.
    int rowHeight() const;
    int textHeight() const;

    XbpCellGroupPtr dataArea() const { return data_; }
    XbpCellGroupPtr headingArea() const { return heading_; }
    XbpCellGroupPtr footingArea() const { return footing_; }
    XbpBrowse* browser() const;

    // Shows or removes the cursor on a row's cell (lFrame: a frame instead of the colours).
    virtual void hiliteRow(int row, bool hilite, bool frame, bool repaint);
    int hilitedRow() const { return hiliteRow_; }
    bool hiliteFramed() const { return hiliteFrame_; }
    // Asks the browse to read rows from..to again.
    void refreshRows(int from, int to);

    // ---- row cache, filled by the browse --------------------------------------------
    Cell readCell() const;
    void setRowCount(int n);
    void setCell(int row, Cell c);
    void clearCell(int row);
    void shiftCells(int delta);
    const Cell& cell(int row) const;
    // Lays out the three areas in a column of the given heights.
    void layoutAreas(int headingH, int dataH, int footerH, int rowH);
    int layoutRowHeight() const { return rowH_; }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    XbpCellGroupPtr makeArea(XbpCellGroup::Kind kind);
    void measure(const std::string& text, int trailingBlanks = 0);
    void relayoutBrowse();

    XbpCellGroupPtr heading_, data_, footing_;
    std::vector<Cell> cells_;
    int autoWidth_ = 0;
    bool valueMeasured_ = false;
    int rowH_ = 18;
    int hiliteRow_ = 0;
    bool hiliteFrame_ = false;
};

using XbpColumnPtr = std::shared_ptr<XbpColumn>;

}  // namespace zev::xbp
