#include "cases/totals.h"

#include "cases_fixture.h"
#include "platform/base/numbers.h"
#include "platform/rdd/notifier.h"

namespace zev::cases::test {
namespace {

TEST(InvoiceSlot, MainInvoiceAlsoForNumberZero) {
    EXPECT_EQ(invoiceSlot(" "), 0);
    EXPECT_EQ(invoiceSlot("0"), 0);
    EXPECT_EQ(invoiceSlot("1"), 1);
    EXPECT_EQ(invoiceSlot("3"), 3);
    EXPECT_EQ(invoiceSlot("X"), -1);
    EXPECT_EQ(invoiceSlot("4"), -1);
}

// best, vv and auftr as start-up opens them; the DM fields hold 999 so that a change shows.
class SummenSetzenTest : public CasesTest {
protected:
    static constexpr const char* kAmounts[] = {"RECHBETR0", "RECHBETR1", "RECHBETR2", "RECHBETR3",
                                               "RECHBTR0EU", "RECHBTR1EU", "RECHBTR2EU", "RECHBTR3EU",
                                               "RECHSUM", "RECHSUMEU", "VERS_SUM", "VERS_SUMEU",
                                               "TOTAL", "TOTALEU"};

    void SetUp() override {
        CasesTest::SetUp();
        std::vector<rdd::DbfField> f = {{"AUFTRNR", 'N', 6}, {"NAME", 'C', 20}, {"ANSP_NAME", 'C', 20},
                                        {"STRASSE", 'C', 20}};
        for (const char* n : kAmounts) f.push_back({n, 'N', 13, 2});
        auto caseRow = [](double nr, const char* name, double stored) {
            std::vector<Value> r = {Value(nr), Value(name), Value(""), Value("")};
            for (const char* n : kAmounts) r.push_back(Value(std::string(n).ends_with("EU") ? stored : 999.0));
            return r;
        };
        makeTable("best", f, {caseRow(5, "Fuenf", 1), caseRow(6, "Sechs", 2), caseRow(7, "Sieben", 3)},
                  {{"xauftrnr", "str(auftrnr,6,0)"}, {"xname", "Upper( name )"},
                   {"xanspnam", "Upper( ansp_name )"}, {"xstrasse", "Upper( strasse )"}});
        // vv: case 5 has 30 and 40, case 6 an entry marked as removed, case 99 has no case.
        makeTable("vv", {{"AUFTRNR", 'N', 6}, {"BB", 'C', 2}, {"BEZ_BETRAG", 'N', 12, 2}, {"BEZ_BETREU", 'N', 12, 2}},
                  {{num(5), Value("1"), num(1), num(30)}, {num(5), Value("2"), num(1), num(40)},
                   {num(6), Value("*"), num(1), num(12.5)}, {num(99), Value("1"), num(1), num(8)}},
                  {{"xvvauf", "str(auftrnr,6,0)"}});
        auto line = [](double nr, const char* rn, const char* zeile, double eu) {
            return std::vector<Value>{Value(nr), Value(rn), Value("1"), Value(zeile), Value(1.0), Value(eu)};
        };
        // auftr: case 5 the worked example plus a main-invoice line numbered "0"; case 7 last.
        makeTable("auftr",
                  {{"AUFTRNR", 'N', 6}, {"RN", 'C', 1}, {"KENNZ", 'C', 1}, {"ZEILE", 'C', 2},
                   {"BETRAG", 'N', 10, 2}, {"BETRAGEU", 'N', 10, 2}},
                  {line(5, " ", " 1", 100), line(5, " ", " 2", 50), line(5, "1", " 3", 20),
                   line(5, "0", " 4", 5.005), line(5, "X", " 5", 1000), line(7, "2", " 1", 11.1),
                   line(99, " ", " 1", 77)},
                  {{"xaufauf", "str(auftrnr,6,0) + kennz + zeile"}});
        settings().exclusive = false;
        open(1, "best", {"xauftrnr", "xname", "xanspnam", "xstrasse"});
        open(2, "vv", {"xvvauf"});
        open(3, "auftr", {"xaufauf"});
    }

    double field(double order, const char* name) {
        rdd::WorkArea& best = area(1);
        uint32_t rec = best.recNo();
        int old = best.setOrder(1);
        EXPECT_TRUE(best.seek(Value(strN(order, 6, 0)), false));
        double v = best.fieldGet(best.fieldPos(name)).n();
        best.setOrder(old);
        best.goTo(rec);
        return v;
    }
};

TEST_F(SummenSetzenTest, RebuildsTheWorkedExampleInTheLeadingCurrencyOnly) {
    SummenSetzen();
    EXPECT_DOUBLE_EQ(field(5, "VERS_SUMEU"), 70);
    EXPECT_DOUBLE_EQ(field(5, "RECHBTR0EU"), 155.01);  // 100 + 50 + 5.005 (the "0" line)
    EXPECT_DOUBLE_EQ(field(5, "RECHBTR1EU"), 20);
    EXPECT_DOUBLE_EQ(field(5, "RECHBTR2EU"), 0);
    EXPECT_DOUBLE_EQ(field(5, "RECHBTR3EU"), 0);
    EXPECT_DOUBLE_EQ(field(5, "RECHSUMEU"), 175.01);
    EXPECT_DOUBLE_EQ(field(5, "TOTALEU"), 105.01);
    for (const char* dm : {"RECHBETR0", "RECHSUM", "VERS_SUM", "TOTAL"}) EXPECT_DOUBLE_EQ(field(5, dm), 999) << dm;
}

TEST_F(SummenSetzenTest, GroupsWithoutRowsKeepTheirStoredTotals) {
    SummenSetzen();
    // Case 6: a removed-but-present entry counts; no invoice lines, so its invoice totals and
    // its balance stay as stored.
    EXPECT_DOUBLE_EQ(field(6, "VERS_SUMEU"), 12.5);
    EXPECT_DOUBLE_EQ(field(6, "RECHSUMEU"), 2);
    EXPECT_DOUBLE_EQ(field(6, "TOTALEU"), 2);
    // Case 7, the last group of auftr: written; no insurance entries, so its stored sum is used.
    EXPECT_DOUBLE_EQ(field(7, "RECHBTR2EU"), 11.1);
    EXPECT_DOUBLE_EQ(field(7, "VERS_SUMEU"), 3);
    EXPECT_DOUBLE_EQ(field(7, "TOTALEU"), 8.1);
}

TEST_F(SummenSetzenTest, DeletedInsuranceEntriesAreNotSeen) {
    ws().select(2);
    area(2).goTop();
    area(2).lockRecord(area(2).recNo());
    area(2).deleteRecord();
    area(2).skip(1);
    area(2).lockRecord(area(2).recNo());
    area(2).deleteRecord();
    area(2).unlock();
    SummenSetzen();
    EXPECT_DOUBLE_EQ(field(5, "VERS_SUMEU"), 1);  // no entry left: the stored sum stays
}

TEST_F(SummenSetzenTest, WithDmLeadingOnlyTheDmFieldsChange) {
    start::bindCurrencyFieldNames("D");
    SummenSetzen();
    EXPECT_DOUBLE_EQ(field(5, "RECHBETR0"), 3);  // 1 + 1 + 1 DM, the "X" line not counted
    EXPECT_DOUBLE_EQ(field(5, "VERS_SUM"), 2);
    EXPECT_DOUBLE_EQ(field(5, "TOTAL"), 2);
    EXPECT_DOUBLE_EQ(field(5, "RECHBTR0EU"), 1);
}

// The passes write into the case of each group however the case table is left ordered.
TEST_F(SummenSetzenTest, EachPassFindsTheCaseWithTheTableOnItsNameIndex) {
    struct Pass {
        const char* name;
        void (*run)(rdd::WorkArea&, rdd::WorkArea&, const TotalFields&);
        int from;
        const char* field;
        double expected;
    };
    const Pass passes[] = {{"insurance", sumInsurance, 2, "VERS_SUMEU", 70},
                           {"invoices", sumInvoices, 3, "RECHBTR0EU", 155.01}};
    area(1).close();
    settings().exclusive = true;  // as the totals write them
    open(1, "best", {"xauftrnr", "xname", "xanspnam", "xstrasse"});
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        area(1).setOrder(2);
        p.run(area(p.from), area(1), leadingTotalFields());
        EXPECT_EQ(area(1).order(), 2);
        EXPECT_DOUBLE_EQ(field(5, p.field), p.expected);
    }
}

TEST_F(SummenSetzenTest, RestoresTablesPointersOrdersAndTheCurrentArea) {
    area(1).setOrder(2);
    area(1).goTop();
    area(1).skip(1);  // "Sechs" in name order
    const uint32_t rec1 = area(1).recNo();
    area(2).goBottom();
    const uint32_t rec2 = area(2).recNo();
    area(3).goTop();
    area(3).skip(2);
    const uint32_t rec3 = area(3).recNo();
    ws().select(7);

    SummenSetzen();

    EXPECT_EQ(ws().currentArea(), 7);
    EXPECT_EQ(area(1).recNo(), rec1);
    EXPECT_EQ(area(1).order(), 1);
    EXPECT_EQ(area(1).orderCount(), 4);
    EXPECT_TRUE(area(1).shared());
    EXPECT_EQ(area(2).recNo(), rec2);
    EXPECT_EQ(area(3).recNo(), rec3);
    for (int n : {1, 2, 3}) EXPECT_FALSE(area(n).notifier().suspended()) << n;
}

}  // namespace
}  // namespace zev::cases::test
