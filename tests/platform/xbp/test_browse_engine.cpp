// Stabilisation of the record browse against an in-memory data source whose skipper follows
// the classic contract (never rests on the phantom record, answers the rows moved).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xbp/xbpbrowse_engine.h"

using namespace zev::xbp;

namespace {

// Records 1..n; deleted records are hidden from the skipper as SET DELETED ON hides them.
struct Source {
    std::vector<bool> hidden;
    int pos = 0;  // index of the current record
    int skips = 0;

    explicit Source(int n) : hidden(n, false) {}
    int size() const { return static_cast<int>(hidden.size()); }
    int rec() const { return size() == 0 ? 0 : pos + 1; }
    int nextVisible(int i) const {
        for (int k = i + 1; k < size(); ++k)
            if (!hidden[k]) return k;
        return -1;
    }
    int prevVisible(int i) const {
        for (int k = i - 1; k >= 0; --k)
            if (!hidden[k]) return k;
        return -1;
    }
    bool anyVisible() const { return nextVisible(-1) >= 0; }
    int skip(int n) {
        ++skips;
        if (!anyVisible()) return 0;
        int moved = 0;
        while (n > 0 && moved < n) {
            const int k = nextVisible(pos);
            if (k < 0) break;
            pos = k;
            ++moved;
        }
        while (n < 0 && moved > n) {
            const int k = prevVisible(pos);
            if (k < 0) break;
            pos = k;
            --moved;
        }
        return moved;
    }
    void goTop() { pos = std::max(0, nextVisible(-1)); }
    void goBottom() { pos = std::max(0, prevVisible(size())); }
};

// A browse window of `rows` rows over the source: shown[r-1] is the record in screen row r
// (0 = the phantom of an empty source, -1 = nothing).
struct Window {
    Source& src;
    BrowseEngine engine;
    std::vector<int> shown;
    int reads = 0;
    std::vector<std::string> log;

    Window(Source& s, int rows) : src(s), shown(rows, -1) {
        BrowseEngine::Hooks h;
        h.skip = [this](int n) { return src.skip(n); };
        h.goTop = [this] { src.goTop(); };
        h.goBottom = [this] { src.goBottom(); };
        h.readRow = [this](int row) {
            ++reads;
            shown[row - 1] = src.rec();
        };
        h.clearRow = [this](int row) { shown[row - 1] = -1; };
        h.shiftRows = [this](int delta) {
            std::vector<int> next(shown.size(), -1);
            for (int r = 0; r < static_cast<int>(shown.size()); ++r)
                if (r + delta >= 0 && r + delta < static_cast<int>(shown.size())) next[r] = shown[r + delta];
            shown = next;
        };
        h.dehilite = [this](int row) { log.push_back("off " + std::to_string(row) + "@" + std::to_string(src.rec())); };
        h.hilite = [this](int row) { log.push_back("on " + std::to_string(row) + "@" + std::to_string(src.rec())); };
        engine.setHooks(h);
        engine.setRowCount(rows);
        engine.forceStable();
    }
    // First and last record shown, and the current one.
    std::vector<int> range() const {
        int last = -1;
        for (int r : shown)
            if (r >= 0) last = r;
        return {shown[0], last};
    }
    void stable() { engine.forceStable(); }
};

}  // namespace

TEST(BrowseEngine, ManyRowsMovesAndEdges) {
    Source src(100);
    Window w(src, 10);
    EXPECT_EQ(w.range(), (std::vector<int>{1, 10}));
    EXPECT_EQ(w.engine.rowPos(), 1);
    EXPECT_EQ(src.rec(), 1);

    for (int i = 0; i < 11; ++i) w.engine.down();
    w.stable();
    EXPECT_EQ(w.range(), (std::vector<int>{3, 12}));
    EXPECT_EQ(w.engine.rowPos(), 10);
    EXPECT_EQ(src.rec(), 12);

    w.engine.goBottom();
    w.stable();
    EXPECT_EQ(w.range(), (std::vector<int>{91, 100}));
    EXPECT_EQ(w.engine.rowPos(), 10);
    EXPECT_EQ(src.rec(), 100);
    EXPECT_FALSE(w.engine.hitBottom());

    w.engine.down();
    w.stable();
    EXPECT_TRUE(w.engine.hitBottom());
    EXPECT_EQ(src.rec(), 100);

    w.engine.pageUp();
    w.stable();
    EXPECT_FALSE(w.engine.hitBottom());
    EXPECT_EQ(w.range(), (std::vector<int>{81, 90}));
    EXPECT_EQ(w.engine.rowPos(), 10);
    EXPECT_EQ(src.rec(), 90);

    w.engine.goTop();
    w.stable();
    w.engine.up();
    w.stable();
    EXPECT_TRUE(w.engine.hitTop());
    EXPECT_EQ(w.range(), (std::vector<int>{1, 10}));
    EXPECT_EQ(src.rec(), 1);
}

TEST(BrowseEngine, PageDownNearTheEnd) {
    Source src(100);
    src.pos = 84;  // record 85 at the top
    Window w(src, 10);
    w.engine.down();
    w.engine.down();
    w.stable();  // record 87 in row 3
    w.engine.pageDown();
    w.stable();  // a whole page: 95..100, the cursor keeps row 3
    EXPECT_EQ(w.range(), (std::vector<int>{95, 100}));
    EXPECT_EQ(w.engine.rowPos(), 3);
    EXPECT_EQ(w.engine.dataRows(), 6);
    EXPECT_EQ(src.rec(), 97);
    w.engine.pageDown();
    w.stable();  // only three records left: the cursor goes to the last one
    EXPECT_EQ(w.engine.rowPos(), 6);
    EXPECT_EQ(src.rec(), 100);
    EXPECT_FALSE(w.engine.hitBottom());
    w.engine.pageDown();
    w.stable();
    EXPECT_TRUE(w.engine.hitBottom());
}

TEST(BrowseEngine, ScrollingOneRowReadsOneRow) {
    Source src(50);
    Window w(src, 10);
    for (int i = 0; i < 9; ++i) w.engine.down();
    w.stable();
    int before = w.reads;
    EXPECT_EQ(w.engine.rowPos(), 10);
    EXPECT_EQ(before, 10);  // moving inside the window reads nothing
    w.engine.down();
    w.stable();
    EXPECT_EQ(w.reads - before, 1);
    EXPECT_EQ(w.range(), (std::vector<int>{2, 11}));
    before = w.reads;
    w.engine.refreshCurrent();
    w.stable();
    EXPECT_EQ(w.reads - before, 1);
    before = w.reads;
    w.engine.refreshRows(2, 4);
    w.stable();
    EXPECT_EQ(w.reads - before, 3);
    EXPECT_EQ(src.rec(), 11);
}

TEST(BrowseEngine, FewerRecordsThanRows) {
    Source src(3);
    Window w(src, 10);
    EXPECT_EQ(w.range(), (std::vector<int>{1, 3}));
    EXPECT_EQ(w.engine.dataRows(), 3);
    for (int i = 0; i < 5; ++i) w.engine.down();
    w.stable();
    EXPECT_EQ(w.engine.rowPos(), 3);
    EXPECT_EQ(src.rec(), 3);
    w.engine.down();
    w.stable();
    EXPECT_TRUE(w.engine.hitBottom());
    w.engine.goTop();
    w.stable();
    w.engine.goBottom();
    w.stable();
    EXPECT_EQ(w.engine.rowPos(), 3);  // capped at the last record, not the last row
    EXPECT_EQ(w.range(), (std::vector<int>{1, 3}));
    w.engine.pageUp();
    w.stable();
    EXPECT_EQ(w.engine.rowPos(), 1);
    EXPECT_FALSE(w.engine.hitTop());
    EXPECT_EQ(src.rec(), 1);
}

TEST(BrowseEngine, OneAndNoRecords) {
    {
        Source src(1);
        Window w(src, 5);
        EXPECT_EQ(w.shown, (std::vector<int>{1, -1, -1, -1, -1}));
        w.engine.down();
        w.stable();
        EXPECT_TRUE(w.engine.hitBottom());
        w.engine.up();
        w.stable();
        EXPECT_TRUE(w.engine.hitTop());
        EXPECT_EQ(w.engine.rowPos(), 1);
    }
    {
        Source src(0);
        Window w(src, 5);
        // The empty source shows its phantom record in the first row.
        EXPECT_EQ(w.shown, (std::vector<int>{0, -1, -1, -1, -1}));
        w.engine.pageDown();
        w.engine.goBottom();
        w.stable();
        EXPECT_EQ(w.engine.rowPos(), 1);
        EXPECT_EQ(w.engine.dataRows(), 1);
    }
}

TEST(BrowseEngine, RefreshAllAfterDeletes) {
    Source src(20);
    src.pos = 5;  // record 6 at the top
    Window w(src, 10);
    for (int i = 0; i < 9; ++i) w.engine.down();
    w.stable();
    ASSERT_EQ(src.rec(), 15);
    // Records 13..20 are deleted, the current one among them.
    for (int k = 12; k < 20; ++k) src.hidden[k] = true;
    w.engine.refreshAll();
    w.stable();
    EXPECT_EQ(w.range(), (std::vector<int>{4, 12}));
    EXPECT_EQ(w.shown[9], -1);
    EXPECT_EQ(w.engine.rowPos(), 9);
    EXPECT_EQ(src.rec(), 12);
}

TEST(BrowseEngine, RefreshAllFollowsAMoveByCode) {
    Source src(100);
    Window w(src, 10);
    w.engine.down();
    w.engine.down();
    w.stable();
    src.pos = 49;  // the program moved the record pointer to record 50
    w.engine.refreshAll();
    w.stable();
    EXPECT_EQ(w.range(), (std::vector<int>{48, 57}));
    EXPECT_EQ(w.engine.rowPos(), 3);
    EXPECT_EQ(src.rec(), 50);
}

TEST(BrowseEngine, StabilizesOneRowPerCall) {
    Source src(100);
    Window w(src, 10);
    w.engine.goBottom();
    w.stable();
    w.engine.goTop();
    int calls = 0;
    while (!w.engine.stabilize()) ++calls;
    // One call applies the move, one per row re-read, the last one positions and answers true.
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(src.rec(), 1);
    EXPECT_TRUE(w.engine.stable());
    EXPECT_TRUE(w.engine.stabilize());
}

TEST(BrowseEngine, HighlightLeavesBeforeTheMoveAndReturnsAfter) {
    Source src(30);
    Window w(src, 5);
    w.log.clear();
    w.engine.down();
    w.stable();
    // The leaving row is told while the source still sits on its record.
    EXPECT_EQ(w.log, (std::vector<std::string>{"off 1@1", "on 2@2"}));
    w.log.clear();
    w.engine.touch();  // another column: highlight again without a move
    w.stable();
    EXPECT_EQ(w.log, (std::vector<std::string>{"off 2@2", "on 2@2"}));
}

TEST(BrowseEngine, FewerRowsKeepTheCurrentRecord) {
    Source src(100);
    Window w(src, 10);
    for (int i = 0; i < 8; ++i) w.engine.down();
    w.stable();
    ASSERT_EQ(src.rec(), 9);
    w.engine.setRowCount(4);
    w.shown.resize(4);
    w.stable();
    EXPECT_EQ(w.engine.rowPos(), 4);
    EXPECT_EQ(src.rec(), 9);
    EXPECT_EQ(w.range(), (std::vector<int>{6, 9}));
}
