// Row insertion and removal by rewriting a definition table.
#include "admin/row_rewrite.h"
#include "admin_fixture.h"
#include "platform/xbp/scripted.h"

namespace zev::admin::testing {
namespace {

class RowRewrite : public AdminTest {
protected:
    // The mask rows of area 16 in record order as "position:text", blanks as "_".
    static std::vector<std::string> rows() {
        rdd::WorkArea& a = rdd::workspace().area(16);
        std::vector<std::string> out;
        const uint32_t keep = a.recNo();
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            std::string t = text(a, "TEXT");
            out.push_back((a.deleted() ? "*" : "") + std::to_string(static_cast<int>(num(a, "FIELD_POS"))) + ":" +
                          (t.empty() ? "_" : t));
        }
        a.goTo(keep);
        return out;
    }
    void masks(const std::vector<std::string>& posText) {
        std::vector<std::string> lines;
        for (const auto& pt : posText) {
            const size_t c = pt.find(':');
            lines.push_back(pt.substr(0, c) + "\tT\t\t" + pt.substr(c + 1));
        }
        makeTable("m", kMaskHeader, lines);
        rdd::workspace().select(16);
        open(16, "m");
    }
};

TEST_F(RowRewrite, InsertAndRemoveWithThePositionRule) {
    struct Case {
        const char* what;
        std::vector<std::string> table;
        uint32_t current;
        bool del;
        std::vector<std::string> after;
        uint32_t recAfter;
    };
    const std::vector<Case> cases = {
        {"insert before 12", {"10:a", "12:b", "14:c"}, 2, false, {"10:a", "11:_", "12:b", "14:c", "0:_"}, 2},
        {"insert before 0", {"0:a", "5:b"}, 1, false, {"-1:_", "0:a", "5:b", "0:_"}, 1},
        {"remove the middle", {"1:a", "2:b", "3:c"}, 2, true, {"1:a", "3:c", "0:_"}, 2},
        {"remove the only row", {"7:a"}, 1, true, {"0:_"}, 1},
        {"insert into an empty table", {}, 1, false, {"-1:_", "0:_"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        masks(c.table);
        rdd::WorkArea& a = rdd::workspace().area(16);
        a.goTo(c.current);
        EXPECT_TRUE(FESatzEinfg(c.del));
        EXPECT_EQ(rows(), c.after);
        EXPECT_EQ(a.recNo(), c.recAfter);
        EXPECT_FALSE(a.notifier().suspended());
        rdd::workspace().closeAll();
    }
}

TEST_F(RowRewrite, DeletedRowsAreDroppedAndThePointerMovesOn) {
    masks({"1:a", "2:b", "3:c", "4:d"});
    rdd::WorkArea& a = rdd::workspace().area(16);
    a.goTo(1);
    a.deleteRecord();
    a.goTo(3);  // "c"; after the rewrite record 3 is "c" again, whose position stays
    FESatzEinfg(false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"2:b", "0:_", "3:c", "4:d", "0:_"}));
    EXPECT_EQ(a.recNo(), 3u);
}

TEST_F(RowRewrite, SheetTableWithoutPositionAndActiveOrder) {
    makeTable("BL_X", kSheetHeader, {"1\tt\t\tc\t\t\t\t\t3\t1", "1\tt\t\ta\t\t\t\t\t1\t1", "1\tt\t\tb\t\t\t\t\t2\t1"});
    rdd::WorkArea& a = open(17, "BL_X");
    a.createIndex("xz", "Str(zeile,8,2)");  // "a" first in this order, record 2
    a.goTo(1);
    FVSatzEinfg(false);
    a.setOrder(0);
    std::vector<std::string> got;
    for (a.goTop(); !a.eof(); a.skip(1)) got.push_back(text(a, "TEXT") + "@" + std::to_string(num(a, "ZEILE")).substr(0, 1));
    EXPECT_EQ(got, (std::vector<std::string>{"@0", "c@3", "a@1", "b@2", "@0"}));
}

TEST_F(RowRewrite, SharedTableIsRefusedBeforeAnythingChanges) {
    masks({"1:a", "2:b"});
    rdd::workspace().closeAll();
    rdd::WorkArea& a = open(16, "m", true);
    a.goTo(2);
    xbp::ScriptedUser s;
    s.answer(1);
    s.install();
    FESatzEinfg(false);
    xbp::ScriptedUser::uninstall();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(a.lastRec(), 2u);
    EXPECT_EQ(a.recNo(), 2u);
}

TEST_F(RowRewrite, RowImageInFieldOrder) {
    masks({"9:x"});
    rdd::workspace().select(16);
    rdd::workspace().current().goTo(1);
    Value img = FESatzLese();
    ASSERT_EQ(img.size(), 12u);
    EXPECT_EQ(img.at(1).n(), 9);
    EXPECT_EQ(img.at(2).str(), "T");
    EXPECT_EQ(FVSatzLese().at(4).str().substr(0, 1), "x");
}

}  // namespace
}  // namespace zev::admin::testing
