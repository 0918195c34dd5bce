#include "platform/xbp/xbpbrowse_engine.h"

#include <algorithm>
#include <cstdlib>

namespace zev::xbp {

BrowseEngine::BrowseEngine(Hooks hooks) : hooks_(std::move(hooks)), rows_(1, RowState::Stale) {
    // A new browse shows the source's current record in its first row.
    push(Kind::RefreshAll, 0);
}

BrowseEngine::RowState BrowseEngine::rowState(int row) const {
    if (row < 1 || row > rowCount()) return RowState::Empty;
    return rows_[row - 1];
}

int BrowseEngine::dataRows() const {
    int n = 0;
    for (int r = 1; r <= rowCount(); ++r)
        if (rows_[r - 1] != RowState::Empty) n = r;
    return n;
}

void BrowseEngine::setRowCount(int n) {
    n = std::max(1, n);
    if (n == rowCount()) return;
    const bool sourceOnCurrent = sourceRow_ == rowPos_;
    rows_.assign(n, RowState::Stale);
    rowPos_ = std::min(rowPos_, n);
    if (sourceOnCurrent) sourceRow_ = rowPos_;
    push(Kind::RefreshAll, 0);
}

void BrowseEngine::push(Kind kind, int n) {
    moves_.push_back({kind, n});
    stable_ = false;
}

void BrowseEngine::move(int n, bool page) {
    hitTop_ = hitBottom_ = false;
    push(page ? Kind::Page : Kind::Rows, n);
}

void BrowseEngine::goTop() {
    hitTop_ = hitBottom_ = false;
    push(Kind::Top, 0);
}

void BrowseEngine::goBottom() {
    hitTop_ = hitBottom_ = false;
    push(Kind::Bottom, 0);
}

void BrowseEngine::refreshAll() { push(Kind::RefreshAll, 0); }

void BrowseEngine::refreshCurrent() { refreshRows(rowPos_, rowPos_); }

void BrowseEngine::refreshRows(int from, int to) {
    for (int r = std::max(1, from); r <= std::min(to, rowCount()); ++r)
        if (rows_[r - 1] == RowState::Valid) rows_[r - 1] = RowState::Stale;
    stable_ = false;
}

void BrowseEngine::touch() { stable_ = false; }

int BrowseEngine::skip(int n) { return hooks_.skip ? hooks_.skip(n) : 0; }

int BrowseEngine::firstStale() const {
    for (int r = 1; r <= rowCount(); ++r)
        if (rows_[r - 1] == RowState::Stale) return r;
    return 0;
}

void BrowseEngine::markAll(RowState s) { std::fill(rows_.begin(), rows_.end(), s); }

// The cached rows move up by delta; the rows that come in at the other edge are stale.
void BrowseEngine::shift(int delta) {
    const int n = rowCount();
    if (std::abs(delta) >= n) {
        markAll(RowState::Stale);
        return;
    }
    if (delta > 0) {
        std::rotate(rows_.begin(), rows_.begin() + delta, rows_.end());
        std::fill(rows_.end() - delta, rows_.end(), RowState::Stale);
    } else {
        std::rotate(rows_.rbegin(), rows_.rbegin() + (-delta), rows_.rend());
        std::fill(rows_.begin(), rows_.begin() + (-delta), RowState::Stale);
    }
    if (hooks_.shiftRows) hooks_.shiftRows(delta);
}

// Puts the source back on the record of the current row (after a refresh left it at the top).
void BrowseEngine::syncSource() {
    const int d = rowPos_ - sourceRow_;
    if (d == 0) return;
    const int moved = skip(d);
    sourceRow_ += moved;
    if (moved != d) rowPos_ = std::max(1, sourceRow_);
}

void BrowseEngine::applyRows(int n, bool page) {
    syncSource();
    const int moved = n == 0 ? 0 : skip(n);
    if (moved == 0) {
        if (n > 0) hitBottom_ = true;
        if (n < 0) hitTop_ = true;
        return;
    }
    if (page && std::abs(moved) == rowCount()) {
        // A whole page: every row is new, the cursor keeps its screen row.
        markAll(RowState::Stale);
    } else {
        const int target = rowPos_ + moved;
        if (target > rowCount()) {
            shift(target - rowCount());
            rowPos_ = rowCount();
        } else if (target < 1) {
            shift(target - 1);
            rowPos_ = 1;
        } else {
            rowPos_ = target;
        }
    }
    sourceRow_ = rowPos_;
    // Rows that showed nothing up to the new current row hold records now.
    for (int r = 1; r <= rowPos_; ++r)
        if (rows_[r - 1] == RowState::Empty) rows_[r - 1] = RowState::Stale;
}

void BrowseEngine::applyRefreshAll() {
    syncSource();
    const int moved = skip(-(rowPos_ - 1));
    rowPos_ = 1 - moved;
    sourceRow_ = 1;
    markAll(RowState::Stale);
}

void BrowseEngine::applyMoves() {
    std::vector<Move> moves;
    moves.swap(moves_);
    for (const Move& m : moves) {
        switch (m.kind) {
            case Kind::Rows: applyRows(m.n, false); break;
            case Kind::Page: applyRows(m.n, true); break;
            case Kind::Top:
                if (hooks_.goTop) hooks_.goTop();
                rowPos_ = sourceRow_ = 1;
                markAll(RowState::Stale);
                break;
            case Kind::Bottom: {
                if (hooks_.goBottom) hooks_.goBottom();
                const int moved = rowCount() > 1 ? skip(-(rowCount() - 1)) : 0;
                rowPos_ = 1 - moved;
                sourceRow_ = 1;
                markAll(RowState::Stale);
                break;
            }
            case Kind::RefreshAll: applyRefreshAll(); break;
        }
    }
}

// Reads screen row `row`: the source skips there from the row it sits on. When the data
// ends on the way down, that row and all below it stay empty.
void BrowseEngine::readOne(int row) {
    const int d = row - sourceRow_;
    const int moved = d == 0 ? 0 : skip(d);
    sourceRow_ += moved;
    if (moved == d) {
        rows_[row - 1] = RowState::Valid;
        if (hooks_.readRow) hooks_.readRow(row);
        return;
    }
    const int firstEmpty = d > 0 ? sourceRow_ + 1 : row;
    const int lastEmpty = d > 0 ? rowCount() : row;
    for (int r = std::max(1, firstEmpty); r <= lastEmpty; ++r) {
        rows_[r - 1] = RowState::Empty;
        if (hooks_.clearRow) hooks_.clearRow(r);
    }
}

// Every row is current: the cursor is capped at the last row that shows a record and the
// source goes back to the cursor's record, which then gets the highlight.
void BrowseEngine::finish() {
    if (rows_[rowPos_ - 1] == RowState::Empty) rowPos_ = std::max(1, dataRows());
    const int d = rowPos_ - sourceRow_;
    if (d != 0) sourceRow_ += skip(d);
    stable_ = true;
    hilited_ = true;
    if (hooks_.hilite) hooks_.hilite(rowPos_);
}

bool BrowseEngine::stabilize() {
    if (stable_) return true;
    if (busy_) return false;
    busy_ = true;
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{busy_};
    if (hilited_) {
        hilited_ = false;
        if (hooks_.dehilite) hooks_.dehilite(rowPos_);
    }
    if (!moves_.empty()) {
        applyMoves();
        return false;
    }
    if (const int row = firstStale()) {
        readOne(row);
        return false;
    }
    finish();
    return stable_;
}

void BrowseEngine::forceStable() {
    if (busy_) return;
    // Bounded: a highlight hook that keeps invalidating rows must not hang the program.
    for (int guard = 0; guard < 4 * rowCount() + 64 && !stabilize(); ++guard) {
    }
}

}  // namespace zev::xbp
