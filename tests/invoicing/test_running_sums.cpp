// Running sums over the lines of the invoice work copy, their display form, and the storing
// of an invoice's total in the case record.
#include "invoicing/grid.h"
#include "invoicing/running_sums.h"
#include "invoicing_fixture.h"
#include "platform/xbp/xbpsle.h"

namespace zev::invoicing::testing {
namespace {

class Sums : public InvoicingTest {
protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        for (const char* n : {"nSumme0", "nSumme1", "nSumme2", "nSumme3", "nSumme", "nH"}) vars::assign(n, Value(0));
    }
    static std::vector<double> sums() {
        std::vector<double> out;
        for (const char* n : {"nSumme0", "nSumme1", "nSumme2", "nSumme3", "nSumme"}) out.push_back(vars::get(n).n());
        return out;
    }
};

struct SumCase {
    const char* name;
    std::vector<Line> lines;
    std::vector<double> expected;  // main, own, outside, supplementary, total
};
std::ostream& operator<<(std::ostream& os, const SumCase& c) { return os << c.name; }

class SumTable : public Sums, public ::testing::WithParamInterface<SumCase> {};

TEST_P(SumTable, EachLineCountsInItsInvoiceAndKind) {
    workCopy(13, GetParam().lines);
    recomputeSums(13);
    EXPECT_EQ(sums(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SumTable,
    ::testing::Values(SumCase{"MainOwnService", {{" ", "1", 100}}, {100, 100, 0, 0, 100}},
                      SumCase{"ZeroIsTheMainInvoice", {{"0", "2", 40}}, {40, 0, 40, 0, 40}},
                      SumCase{"WithoutKindOnlyInTheInvoice", {{" ", " ", 50}}, {50, 0, 0, 0, 50}},
                      SumCase{"Supplementary", {{"2", "1", 30}, {"3", "2", 20}}, {0, 30, 20, 50, 50}},
                      SumCase{"Mixed", {{" ", "1", 100}, {"1", "2", 0.1}, {"0", "1", 0.2}}, {100.2, 100.2, 0.1, 0.1, 100.3}},
                      SumCase{"Negative", {{" ", "2", -10}}, {-10, 0, -10, 0, -10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sums, MovingALineToAnotherInvoiceMovesItsAmount) {
    rdd::WorkArea& a = workCopy(13, {{" ", "1", 100}});
    recomputeSums(13);
    R3TSummenVor(13);
    a.fieldPut(a.fieldPos("RN"), Value("2"));
    R3TSummenNach(13);
    EXPECT_EQ(sums(), (std::vector<double>{0, 100, 0, 100, 100}));
}

// A line that changes kind or invoice: the sum fields it leaves show their new figure as
// well as those it enters.
struct ChangeCase {
    const char* name;
    const char* field;  // RN or KENNZ
    const char* value;
    std::vector<std::string> shown;  // oSle0 .. oSle3, oSle
};
std::ostream& operator<<(std::ostream& os, const ChangeCase& c) { return os << c.name; }

class LeftSums : public Sums, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LeftSums, AreShownAnew) {
    rdd::WorkArea& a = workCopy(13, {{" ", "1", 100}, {" ", "2", 40}});
    recomputeSums(13);
    std::vector<std::shared_ptr<xbp::XbpSLE>> fields;
    for (const char* n : {"oSle0", "oSle1", "oSle2", "oSle3", "oSle"}) {
        fields.push_back(std::make_shared<xbp::XbpSLE>());
        vars::assign(n, Value(ObjectPtr(fields.back())));
    }
    for (size_t i = 0; i < 4; ++i) fields[i]->setData(Value(sumText(sums()[i])));
    a.goTo(1);
    R3TSummenVor(13);
    a.fieldPut(a.fieldPos(GetParam().field), Value(GetParam().value));
    R3TSummenNach(13);
    std::vector<std::string> shown;
    for (const auto& f : fields) shown.push_back(f->editBuffer());
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LeftSums,
    ::testing::Values(
        ChangeCase{"OwnBecomesOutside", "KENNZ", "2", {"  140.00", "    0.00", "  140.00", "    0.00", "  140.00"}},
        ChangeCase{"MainBecomesSupplementary", "RN", "2", {"   40.00", "  100.00", "   40.00", "  100.00", "  140.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sums, CellWritesKeepTheSumsInExactCents) {
    rdd::WorkArea& a = workCopy(13, {{" ", "2", 99999.98}, {" ", "2", 0}});
    recomputeSums(13);
    a.goTo(2);
    WriteField("(nA)->&b_g", Value(0.01));
    EXPECT_EQ(vars::get("nSumme").n(), 99999.99);
    EXPECT_FALSE(sumsOverLimit());
    WriteField("(nA)->&b_g", Value(0.01));  // unchanged: out and in again
    EXPECT_EQ(vars::get("nSumme").n(), 99999.99);
    WriteField("(nA)->&b_g", Value(0.02));
    EXPECT_TRUE(sumsOverLimit());
}

TEST_F(Sums, TheDisplayFormHasEightCharacters) {
    EXPECT_EQ(sumText(12345.6), "12345.60");
    EXPECT_EQ(sumText(123.4), "  123.40");
    EXPECT_EQ(sumText(100000), "********");
    EXPECT_EQ(sumText(-9999.99), "-9999.99");
}

class Totals : public InvoicingTest {
protected:
    rdd::WorkArea& caseOf(double order) {
        rdd::WorkArea& best = open(1, "best");
        for (best.goTop(); !best.eof(); best.skip(1))
            if (num(best, "AUFTRNR") == order) return best;
        best.append();
        best.fieldPut(best.fieldPos("AUFTRNR"), Value(order));
        return best;
    }
};

TEST_F(Totals, TheTotalAndItsTwinFollowTheLeadingCurrency) {
    struct {
        const char* xdmeu;
        const char* dm;
        const char* eur;
        double dmValue, eurValue;
    } cases[] = {{"D", "RECHBETR0", "RECHBTR0EU", 100, 51.13}, {"E", "RECHBETR0", "RECHBTR0EU", 195.58, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdmeu);
        leading(c.xdmeu);
        rdd::WorkArea& best = caseOf(1043);
        Rechbetr(0, Value(100.0), Value());
        EXPECT_EQ(num(best, c.dm), c.dmValue);
        EXPECT_EQ(num(best, c.eur), c.eurValue);
        EXPECT_EQ(num(best, "RECHSUM"), c.dmValue);
        EXPECT_EQ(num(best, "RECHSUMEU"), c.eurValue);
        best.fieldPut(best.fieldPos("RECHBETR0"), Value(0));
        best.fieldPut(best.fieldPos("RECHBTR0EU"), Value(0));
    }
}

TEST_F(Totals, AnUnchangedTotalKeepsItsTwinTheBalanceMayBeNegative) {
    rdd::WorkArea& best = caseOf(1043);
    best.fieldPut(best.fieldPos("RECHBTR1EU"), Value(500));
    best.fieldPut(best.fieldPos("RECHBETR1"), Value(999));  // an older factor
    best.fieldPut(best.fieldPos("VERS_SUMEU"), Value(650));
    Rechbetr(1, Value(500.0), Value());
    EXPECT_EQ(num(best, "RECHBETR1"), 999.0);
    EXPECT_EQ(num(best, "RECHSUMEU"), 500.0);
    EXPECT_EQ(num(best, "TOTALEU"), -150.0);
    Rechbetr(1, Value(0.0), Value());  // invoice 1 lost its lines
    EXPECT_EQ(num(best, "RECHBTR1EU"), 0.0);
    EXPECT_EQ(num(best, "RECHBETR1"), 0.0);
    Rechbetr(2, Value(), Value());  // nothing given: nothing written
    EXPECT_EQ(num(best, "RECHSUMEU"), 0.0);
}

}  // namespace
}  // namespace zev::invoicing::testing
