// Line insertion and removal by rewriting the work copy, and the centring helper.
#include "invoicing/grid.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/running_sums.h"
#include "invoicing_fixture.h"

namespace zev::invoicing::testing {
namespace {

class Rewrite : public InvoicingTest {
protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        for (const char* n : {"nSumme0", "nSumme1", "nSumme2", "nSumme3", "nSumme"}) vars::assign(n, Value(9));
        vars::assign("nH", Value(0));
    }
    // The work copy: the lines, then blank rows up to `rows`.
    rdd::WorkArea& copyOf(std::vector<Line> lines, int rows = 50) {
        while (static_cast<int>(lines.size()) < rows) lines.push_back({" ", " ", 0, ""});
        return workCopy(13, lines);
    }
    static std::vector<std::string> texts(rdd::WorkArea& a) {
        std::vector<std::string> out;
        const uint32_t rec = a.recNo();
        for (a.goTop(); !a.eof(); a.skip(1)) {
            std::string t = text(a, "BEZEICH");
            while (!t.empty() && t.back() == ' ') t.pop_back();
            out.push_back(text(a, "ZEILE") + "|" + t);
        }
        a.goTo(rec);
        return out;
    }
};

TEST_F(Rewrite, InsertingOnTheFirstRowGivesTwoMoreRows) {
    rdd::WorkArea& a = copyOf({{" ", "1", 100, "Sarg"}});
    R3TSatzEinfg();
    auto t = texts(a);
    ASSERT_EQ(t.size(), 52u);
    EXPECT_EQ(t[0], " 1|");
    EXPECT_EQ(t[1], " 2|Sarg");
    EXPECT_EQ(t[51], "52|");
    EXPECT_EQ(a.recNo(), 1u);
    EXPECT_EQ(vars::get("nSumme").n(), 100.0);  // rebuilt, whatever the sums were
    EXPECT_EQ(vars::get("nSumme2").n(), 0.0);
}

TEST_F(Rewrite, RemovingKeepsTheRowCountAndThePointerRow) {
    rdd::WorkArea& a = copyOf({{" ", "1", 100, "Sarg"}, {"1", "2", 5, "Kerze"}});
    R3TSatzEinfg(true);
    auto t = texts(a);
    ASSERT_EQ(t.size(), 50u);
    EXPECT_EQ(t[0], " 1|Kerze");
    EXPECT_EQ(a.recNo(), 1u);
    EXPECT_EQ(vars::get("nSumme0").n(), 0.0);
    EXPECT_EQ(vars::get("nSumme3").n(), 5.0);
    a.goTo(50);
    R3TSatzEinfg(true);  // the last row: a blank appended row takes its place
    EXPECT_EQ(texts(a).size(), 50u);
    EXPECT_EQ(a.recNo(), 50u);
    EXPECT_EQ(text(a, "ZEILE"), "50");
}

TEST_F(Rewrite, InsertingAtTheEndOfFileAppendsTwoBlankRows) {
    rdd::WorkArea& a = copyOf({{" ", "1", 1, "a"}}, 3);
    a.goBottom();
    a.skip(1);
    ASSERT_TRUE(a.eof());
    R3TSatzEinfg();
    EXPECT_EQ(texts(a), (std::vector<std::string>{" 1|a", " 2|", " 3|", " 4|", " 5|"}));
    EXPECT_EQ(a.recNo(), 4u);
}

// Two characters hold no number past 99: those rows get none, and only row 99 says "99". The
// batch work copy (area 14) has no running sums: its rewrite leaves them alone.
TEST_F(Rewrite, RowsBeyondTheNinetyNinthGetNoNumberInTheBatchCopy) {
    std::vector<Line> lines = {{" ", "1", 1, "a"}};
    while (lines.size() < 99) lines.push_back({" ", " ", 0, ""});
    rdd::WorkArea& batch = workCopy(14, lines, "auf5test");
    ASSERT_EQ(rdd::workspace().currentArea(), 14);
    R3TSatzEinfg();
    auto t = texts(batch);
    ASSERT_EQ(t.size(), 101u);
    EXPECT_EQ(t[0], " 1|");
    EXPECT_EQ(t[1], " 2|a");
    EXPECT_EQ(t[97], "98|");
    EXPECT_EQ(t[98], "99|");
    EXPECT_EQ(t[99], "  |");
    EXPECT_EQ(t[100], "  |");
    EXPECT_EQ(batch.recNo(), 1u);
    for (const char* n : {"nSumme0", "nSumme1", "nSumme2", "nSumme3", "nSumme"}) EXPECT_EQ(vars::get(n).n(), 9.0) << n;
}

TEST_F(Rewrite, CenterPosTruncatesTowardZero) {
    auto pos = [](double w, double h) {
        Value p = CenterPos(Value::array({Value(w), Value(h)}), Value::array({Value(800), Value(600)}));
        return std::make_pair(p.at(1).n(), p.at(2).n());
    };
    EXPECT_EQ(pos(200, 100), std::make_pair(300.0, 250.0));
    EXPECT_EQ(pos(201, 100), std::make_pair(299.0, 250.0));
    EXPECT_EQ(pos(1000, 100), std::make_pair(-100.0, 250.0));
}

}  // namespace
}  // namespace zev::invoicing::testing
