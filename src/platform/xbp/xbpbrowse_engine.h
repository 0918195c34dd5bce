// The stabilisation engine of the record browse, free of Qt: navigation messages only
// record pending moves; stabilize() applies them through the skip block and then re-reads
// one outstanding row per call, until every visible row is current and the data source sits
// on the row at rowPos. The browse supplies the data source and the row cache as hooks.
#pragma once

#include <functional>
#include <vector>

namespace zev::xbp {

class BrowseEngine {
public:
    struct Hooks {
        // Moves the source by up to n rows and answers the rows actually moved.
        std::function<int(int n)> skip;
        std::function<void()> goTop;
        std::function<void()> goBottom;
        // The source sits on the record of screen row `row`: read it into the row cache.
        std::function<void(int row)> readRow;
        // Screen row `row` shows no record.
        std::function<void(int row)> clearRow;
        // The cached rows move up by `delta` rows (down when negative); the rows that come
        // in are re-read afterwards.
        std::function<void(int delta)> shiftRows;
        // The cell cursor leaves / enters screen row `row` (the source sits on its record).
        std::function<void(int row)> dehilite;
        std::function<void(int row)> hilite;
    };

    enum class RowState { Stale, Valid, Empty };

    explicit BrowseEngine(Hooks hooks = {});
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // A new number of visible rows: the current record stays current, all rows are re-read.
    void setRowCount(int n);
    int rowPos() const { return rowPos_; }
    bool stable() const { return stable_; }
    bool hitTop() const { return hitTop_; }
    bool hitBottom() const { return hitBottom_; }
    RowState rowState(int row) const;
    // Rows that show a record (the rest of the window is empty).
    int dataRows() const;
    bool hilited() const { return hilited_; }

    // Navigation: each records a pending move.
    void up() { move(-1, false); }
    void down() { move(1, false); }
    void pageUp() { move(-rowCount(), true); }
    void pageDown() { move(rowCount(), true); }
    // Moves the cursor by n rows (a click on another row).
    void moveRows(int n) { move(n, false); }
    void goTop();
    void goBottom();
    // Back to the row shown at the top, every row re-read, rowPos kept.
    void refreshAll();
    void refreshCurrent();
    void refreshRows(int from, int to);
    // Something about the cursor changed (another column): highlight again when stable.
    void touch();

    // One step; true when stable.
    bool stabilize();
    void forceStable();
    bool stabilizing() const { return busy_; }

private:
    enum class Kind { Rows, Page, Top, Bottom, RefreshAll };
    struct Move {
        Kind kind;
        int n;
    };

    void move(int n, bool page);
    void push(Kind kind, int n);
    void applyMoves();
    void applyRows(int n, bool page);
    void applyRefreshAll();
    void syncSource();
    void shift(int delta);
    void markAll(RowState s);
    void readOne(int row);
    void finish();
    int skip(int n);
    int firstStale() const;

    Hooks hooks_;
    std::vector<RowState> rows_;  // index 0 = screen row 1
    std::vector<Move> moves_;
    int rowPos_ = 1;
    int sourceRow_ = 1;  // the screen row whose record the source sits on
    bool stable_ = false;
    bool hitTop_ = false, hitBottom_ = false;
    bool hilited_ = false;
    bool busy_ = false;
};

}  // namespace zev::xbp
