// XbpGetColumn: a browse column whose cells are edited in place. An edit lays one entry field
// over the current cell, loads the cell's value and gives the field the focus; when the cell
// cursor leaves the cell a changed value is written through the data link and the row is
// redrawn. The column is the controller of its entry field and turns the keys the field does
// not consume into browse movements. One cell of the whole program is edited at a time.
#pragma once

#include <memory>

#include "editctl/xbpget.h"
#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/xbpcolumn.h"

namespace zev::editctl {

class XbpGetColumn;
using XbpGetColumnPtr = std::shared_ptr<XbpGetColumn>;

class XbpGetColumn : public xbp::XbpColumn {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    static XbpGetColumnPtr make(const Value& parent = {}, const Value& owner = {},
                                const Value& pos = {}, const Value& size = {},
                                const Value& presParam = {}, const Value& visible = {});

    // The column whose edit is running, program-wide (NIL when no cell is edited).
    static Value activeColumn();

    // ---- exported members ------------------------------------------------------------
    bool setHome = true;
    bool active() const { return active_; }
    Value browser;
    Value bufferLength;
    Value editable;
    Value postBlock;
    Value OldFocus;
    // Network installation: the work area whose record the cell editor locks and writes;
    // by default the area selected when the column is created (the browse's own table).
    Value workArea;

    // ---- life cycle ----------------------------------------------------------------------
    void init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
              const Value& size = {}, const Value& presParam = {},
              const Value& visible = {}) override;
    void create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                const Value& size = {}, const Value& presParam = {},
                const Value& visible = {}) override;
    void destroy() override;

    // ---- controller protocol ---------------------------------------------------------------
    bool preValidate() { return true; }
    bool postValidate() { return true; }
    // Browse movements for the keys of the entry field and of the browse.
    bool keyBoard(int nKey);

    // ---- editing -----------------------------------------------------------------------------
    // Starts editing the cell of row nRowPos (0: the browse's current row); with a first key
    // the field starts empty and receives that key.
    XbpGetColumn& read(int nRowPos = 0, int nFirstKey = 0);
    XbpGetColumn& killRead();
    // Ends this column's edit as the cell cursor leaving the cell does: a changed value is
    // written through the data link and the row redrawn, then the edit ends as killRead.
    // Closing, saving or printing a grid's window ends a running edit this way first.
    XbpGetColumn& endRead();
    void hiliteRow(int row, bool hilite, bool frame, bool repaint) override;
    void resize(const Value& oldSize, const Value& newSize) override;
    XbpGetColumn& _LbDown(const Value& aPos);

    const XbpGetPtr& xbpGet() const { return xbpGet_; }
    // True while the entry field stands over a cell, holding what is typed there.
    bool editorOpen() const { return open_; }

protected:
    void createXbp();
    XbpGetColumn& setPosAndSize(int nRowPos);

private:
    std::shared_ptr<xbp::XbpBrowse> browse() const;
    // Writes the open editor's value when it was changed and redraws that row.
    void writeChanged(int row);
    // Carries out a browse movement and stabilises the browse.
    bool move(void (xbp::XbpBrowse::*step)());
    bool moveThenEnter(std::initializer_list<void (xbp::XbpBrowse::*)()> steps);
    void postEnterToBrowse();

    bool active_ = false;
    bool open_ = false;
    XbpGetPtr xbpGet_;
};

void registerXbpGetColumnClass();

}  // namespace zev::editctl
