// The batch posting: which invoice total of an order receives a line, the line's invoice
// number and line number, and lines that cannot be posted.
#include <cstdio>
#include <functional>
#include <set>

#include "invoicing/batch_entry.h"
#include "invoicing_fixture.h"
#include "platform/macro/stdlib.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::invoicing::testing {
namespace {

class Posting : public InvoicingTest {
protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        vars::assign("bezeichZ1", Value("bezeich"));
        rdd::WorkArea& best = open(1, "best");
        best.createIndex("xbest_t", "str(auftrnr,6,0)");
        best.setOrder(1);
        best.append();
        best.fieldPut(best.fieldPos("AUFTRNR"), Value(77));
        rdd::WorkArea& lines = open(3, "auftr");
        lines.createIndex("xauftr_t", "str(auftrnr,6,0)+kennz+zeile");
        lines.setOrder(1);
    }
    void TearDown() override {
        macro::setAppName(exe_);
        InvoicingTest::TearDown();
    }
    static void totals(double t0, double t1, double t2, double t3) {
        rdd::WorkArea& best = rdd::workspace().area(1);
        best.seek(Value("    77"), false);
        const char* names[] = {"RECHBTR0EU", "RECHBTR1EU", "RECHBTR2EU", "RECHBTR3EU"};
        const double values[] = {t0, t1, t2, t3};
        for (int i = 0; i < 4; ++i) best.fieldPut(best.fieldPos(names[i]), Value(values[i]));
    }
    static void storedLines(const std::vector<Line>& lines) {
        rdd::WorkArea& a = rdd::workspace().area(3);
        int n = 0;
        for (const Line& l : lines) {
            a.append();
            a.fieldPut(a.fieldPos("AUFTRNR"), Value(77));
            a.fieldPut(a.fieldPos("RN"), Value(l.rn));
            a.fieldPut(a.fieldPos("KENNZ"), Value(l.kennz));
            ++n;
            a.fieldPut(a.fieldPos("ZEILE"), Value(std::string(n < 10 ? " " : "") + std::to_string(n)));
            a.fieldPut(a.fieldPos("BETRAGEU"), Value(l.amount));
        }
    }
    // Posts batch lines of order 77 (and of the orders given) and answers the case's totals.
    std::vector<double> post(const std::vector<Line>& batch) {
        workCopy(14, batch, "auf5test");
        postBatch(Value());
        rdd::WorkArea& best = rdd::workspace().area(1);
        best.seek(Value("    77"), false);
        std::vector<double> out;
        for (const char* f : {"RECHBTR0EU", "RECHBTR1EU", "RECHBTR2EU", "RECHBTR3EU"}) out.push_back(num(best, f));
        return out;
    }
    // Posts the batch copy that is open (as the clerk's F10 does) and answers the text of the
    // report of lines not posted ("" when none came up), which the clerk confirms.
    static std::string postReporting() {
        std::string report;
        xbp::ScriptedUser user;
        user.check([&report] {
                std::function<void(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) {
                    for (const auto& c : p->childList()) {
                        if (auto st = std::dynamic_pointer_cast<xbp::XbpStatic>(c); st && st->caption().isChar())
                            report += st->caption().str() + "|";
                        walk(c);
                    }
                };
                if (xbp::XbpPtr top = xbp::modalTop()) walk(top);
            })
            .key(13);
        user.install();
        postBatch(Value());
        xbp::ScriptedUser::uninstall();
        EXPECT_TRUE(user.done());
        return report;
    }
    // rn and zeile of the last stored line of order 77.
    const std::string exe_ = macro::appName();
    static std::string lastLine() {
        rdd::WorkArea& a = rdd::workspace().area(3);
        std::string out;
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {  // in record order: the appended one last
            a.goTo(r);
            if (num(a, "AUFTRNR") == 77) out = text(a, "RN") + "|" + text(a, "ZEILE");
        }
        return out;
    }
};

struct BucketCase {
    const char* name;
    double t0, t1, t2, t3;
    std::vector<double> expected;
    const char* rn;
};
std::ostream& operator<<(std::ostream& os, const BucketCase& c) { return os << c.name; }

class Buckets : public Posting, public ::testing::WithParamInterface<BucketCase> {};

TEST_P(Buckets, TheLastInvoiceWithATotalReceivesTheLine) {
    const BucketCase& c = GetParam();
    totals(c.t0, c.t1, c.t2, c.t3);
    storedLines({{" ", "1", 1}, {" ", "1", 1}, {" ", "2", 1}, {"2", "1", 1}, {"2", "2", 1}});
    EXPECT_EQ(post({{" ", "1", 20}}), c.expected);
    EXPECT_EQ(lastLine(), std::string(c.rn) + "| 6");
}

INSTANTIATE_TEST_SUITE_P(Totals, Buckets,
                         ::testing::Values(BucketCase{"SecondSupplementary", 100, 0, 50, 0, {100, 0, 70, 0}, "2"},
                                           BucketCase{"AllEmptyGoesToTheMainInvoice", 0, 0, 0, 0, {20, 0, 0, 0}, "0"},
                                           BucketCase{"ANegativeTotalCounts", 0, 5, 0, -10, {0, 5, 0, 10}, "3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Posting, SeveralLinesOfOneOrderGetConsecutiveNumbersAndTheSumsFollow) {
    totals(100, 0, 0, 0);
    storedLines({{" ", "1", 100}});
    EXPECT_EQ(post({{" ", "1", 20}, {" ", "2", 5}}), (std::vector<double>{125, 0, 0, 0}));
    EXPECT_EQ(lastLine(), "0| 3");
    rdd::WorkArea& best = rdd::workspace().area(1);
    EXPECT_EQ(num(best, "RECHSUMEU"), 125.0);
    EXPECT_EQ(num(best, "RECHBETR0"), 244.48);
}

TEST_F(Posting, KavelxSumsTheOrdersSecondInvoiceLines) {
    macro::setAppName("kavelx");
    totals(0, 0, 999, 0);
    storedLines({{"2", "2", 30}, {"2", "2", 20}, {" ", "1", 7}});
    EXPECT_EQ(post({{" ", "1", 10}}), (std::vector<double>{0, 0, 60, 0}));
    EXPECT_EQ(lastLine(), "2| 4");
}

// A line of an order best does not hold is neither stored nor added anywhere; it is named in
// the report, and the other lines are posted all the same.
TEST_F(Posting, LinesOfUnknownOrdersAreNotPosted) {
    totals(0, 0, 0, 0);
    rdd::WorkArea& batch = workCopy(14, {{" ", "1", 20, "Kranz"}, {" ", "1", 30, "Blumen"}}, "auf5test");
    batch.fieldPut(batch.fieldPos("AUFTRNR"), Value(999999));
    const uint32_t stored = rdd::workspace().area(3).lastRec();
    const std::string report = postReporting();
    EXPECT_NE(report.find("999999 Kranz 20.00 (Auftrag fehlt)"), std::string::npos) << report;
    EXPECT_EQ(report.find("Blumen"), std::string::npos) << report;
    rdd::WorkArea& lines = rdd::workspace().area(3);
    EXPECT_EQ(lines.lastRec(), stored + 1);
    for (uint32_t r = 1; r <= lines.lastRec(); ++r) {
        lines.goTo(r);
        EXPECT_NE(num(lines, "AUFTRNR"), 999999.0) << "record " << r;
    }
    EXPECT_EQ(lastLine(), "0| 1");
    rdd::WorkArea& best = rdd::workspace().area(1);
    ASSERT_TRUE(best.seek(Value("    77"), false));
    EXPECT_EQ(num(best, "RECHBTR0EU"), 30.0);
    EXPECT_EQ(num(best, "RECHSUMEU"), 30.0);
}

// An order holds at most 99 invoice lines, numbered across its invoices. A posting into an
// order that has 99 already stores nothing of the line, names it in the report and keeps it
// in the batch, as it does for an order being edited elsewhere; a posting that fills the
// order stores what fits. Posted twice, no line number of the order is stored twice.
struct FullOrderCase {
    const char* name;
    int stored;                   // lines order 77 holds before
    std::vector<double> batch;    // the amounts of the batch's lines, each "Kranz"
    int posted;                   // how many of them fit
};
std::ostream& operator<<(std::ostream& os, const FullOrderCase& c) { return os << c.name; }

class FullOrders : public Posting, public ::testing::WithParamInterface<FullOrderCase> {};

TEST_P(FullOrders, NoLineNumberIsStoredTwice) {
    const FullOrderCase& c = GetParam();
    totals(100, 0, 0, 0);
    storedLines(std::vector<Line>(c.stored, Line{" ", "1", 1}));
    std::vector<Line> batchLines;
    for (const double amount : c.batch) batchLines.push_back({" ", "1", amount, "Kranz"});
    rdd::WorkArea& batch = workCopy(14, batchLines, "auf5test");
    double postedSum = 0;
    for (int i = 0; i < c.posted; ++i) postedSum += c.batch[i];
    for (int posting = 1; posting <= 2; ++posting) {
        SCOPED_TRACE("posting " + std::to_string(posting));
        const std::string report = postReporting();
        for (size_t i = c.posted; i < c.batch.size(); ++i) {
            char amount[32];
            std::snprintf(amount, sizeof amount, "%.2f", c.batch[i]);
            const std::string line = "77 Kranz " + std::string(amount) + " (Auftrag hat schon 99 Zeilen)";
            EXPECT_NE(report.find(line), std::string::npos) << report;
        }
        rdd::WorkArea& lines = rdd::workspace().area(3);
        std::set<std::string> numbers;
        int count = 0;
        for (uint32_t r = 1; r <= lines.lastRec(); ++r) {
            lines.goTo(r);
            if (num(lines, "AUFTRNR") != 77 || lines.deleted()) continue;
            ++count;
            EXPECT_TRUE(numbers.insert(text(lines, "ZEILE")).second) << "line " << text(lines, "ZEILE") << " twice";
        }
        EXPECT_EQ(count, 99);
        EXPECT_EQ(numbers.count("99"), 1u);
        rdd::WorkArea& best = rdd::workspace().area(1);
        ASSERT_TRUE(best.seek(Value("    77"), false));
        EXPECT_DOUBLE_EQ(num(best, "RECHBTR0EU"), 100 + postedSum) << "only what was posted is added";
        EXPECT_EQ(batch.lastRec(), c.batch.size() - c.posted) << "the lines not posted stay in the batch";
    }
}

INSTANTIATE_TEST_SUITE_P(Posting, FullOrders,
                         ::testing::Values(FullOrderCase{"IntoAFullOrder", 99, {20}, 0},
                                           FullOrderCase{"TheLastFreeNumberTaken", 98, {20, 5}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zev::invoicing::testing
