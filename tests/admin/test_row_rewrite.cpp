// Row insertion and removal by rewriting a definition table.
#include <fstream>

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

// Every field of a row (numbers with their decimals, texts with their blanks) comes back
// from the rewrite byte for byte, one record further down after an insertion before it.
TEST_F(RowRewrite, RowsKeepTheirBytesThroughTheRewrite) {
    struct Case {
        const char* header;
        std::vector<std::string> rows;
        bool (*rewrite)(bool);
    };
    const Case cases[] = {
        {kMaskHeader,
         {"9\tT\tNAME1\tx  y\t1.5\t2.25\t3.5\t4.5\t5.5\t6.25\t7.5\t8.5",
          "12\tC\t&b_b_g\t Betrag\t-1.5\t0.05\t99.5\t0\t12.5\t1.75\t2.5\t3"},
         FESatzEinfg},
        {kSheetHeader,
         {"1\tt\tAnrede\tSehr geehrte\t2\tKOPF\tTRIM(name)\t3\t12.5\t40.25",
          "2\tn\t\t\t0\t\tDATE()\t1\t-0.5\t0"},
         FVSatzEinfg},
    };
    // The bytes of a record as the table file holds them.
    auto record = [this](uint32_t rec) {
        std::ifstream f(dir_ + "/m.dbf", std::ios::binary);
        std::string head(12, '\0');
        f.read(head.data(), 12);
        const auto u16 = [&head](size_t at) {
            return static_cast<size_t>(static_cast<uint8_t>(head[at])) |
                   static_cast<size_t>(static_cast<uint8_t>(head[at + 1])) << 8;
        };
        std::string bytes(u16(10), '\0');
        f.seekg(static_cast<std::streamoff>(u16(8) + (rec - 1) * bytes.size()));
        f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return f ? bytes : std::string("<no record>");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        makeTable("m", c.header, c.rows);
        const std::string first = record(1), second = record(2);
        open(16, "m").goTo(1);
        c.rewrite(false);
        rdd::workspace().closeAll();
        EXPECT_EQ(record(2), first);
        EXPECT_EQ(record(3), second);
    }
}

}  // namespace
}  // namespace zev::admin::testing
