// The account text of an order in both widths and both variants, and its printed rows.
#include "invoicing/order_account.h"
#include "invoicing_fixture.h"
#include "platform/base/dates.h"
#include "platform/macro/stdlib.h"

namespace zev::invoicing::testing {
namespace {

class Account : public InvoicingTest {
protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        setDateFormat("dd.mm.yyyy");
        vars::assign("zschl_voll", Value(16));
        vars::assign("w_g", Value("EUR"));
        rdd::WorkArea& lines = open(3, "auftr");
        lines.zap();
        lines.createIndex("xauftr_t", "str(auftrnr,6,0)+kennz+zeile");
        lines.setOrder(1);
        rdd::WorkArea& vv = open(2, "vv");
        vv.zap();
        vv.createIndex("xvv_t", "str(auftrnr,6,0)");
        vv.setOrder(1);
    }
    void TearDown() override {
        macro::setAppName(exe_);
        InvoicingTest::TearDown();
    }
    const std::string exe_ = macro::appName();
    static void line(const char* rn, const char* kennz, double amount, double order = 77) {
        rdd::WorkArea& a = rdd::workspace().area(3);
        a.append();
        a.fieldPut(a.fieldPos("AUFTRNR"), Value(order));
        a.fieldPut(a.fieldPos("RN"), Value(rn));
        a.fieldPut(a.fieldPos("KENNZ"), Value(kennz));
        a.fieldPut(a.fieldPos("ZEILE"), Value(std::to_string(a.recNo())));
        a.fieldPut(a.fieldPos("BETRAGEU"), Value(amount));
    }
    static void entry(const char* name, int day, double policy, double paid) {
        rdd::WorkArea& a = rdd::workspace().area(2);
        a.append();
        a.fieldPut(a.fieldPos("AUFTRNR"), Value(77));
        a.fieldPut(a.fieldPos("NAME1"), Value(name));
        if (day) a.fieldPut(a.fieldPos("ERF_DATUM"), Value::date(makeDate(2026, 3, day)));
        a.fieldPut(a.fieldPos("POL_BETREU"), Value(policy));
        a.fieldPut(a.fieldPos("BEZ_BETREU"), Value(paid));
    }
    // A label filled to `width` followed by the amount text.
    static std::string at(const std::string& label, size_t width, const std::string& amount) {
        return label + std::string(width - label.size(), ' ') + amount;
    }
    static std::vector<std::string> rows(const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            out.push_back(text.substr(start, end - start));
        out.push_back(text.substr(start));
        return out;
    }
};

TEST_F(Account, WideStandardAccount) {
    xbp::setDesktopSize({1024, 768});
    line(" ", "1", 100);
    line("0", "2", 50);
    line("1", "2", 20);
    line("3", "1", 5);
    line(" ", "1", 999, 78);  // another order
    entry("Sterbekasse Tolde VVaG", 15, 300, 200);
    const std::vector<std::string> expected = {
        at("unsere Rechnung ", 56, "    150.00"),
        at("unsere Nachtrags-Rechnung 1 ", 56, "     20.00"),
        at("unsere Nachtrags-Rechnung 2 ", 56, "      0.00"),
        at("unsere Nachtrags-Rechnung 3 ", 56, "      5.00"),
        std::string(66, '-'),
        at("Summe der Rechnungen", 53, "EUR    175.00"),
        "(Davon aus Fremdleistungen    70.00 EUR)",
        std::string(66, ' '),
        "Versicherungen:" + std::string(51, ' '),
        "Name                          Erf-Dat   Pol-EUR  bez.am    bez-EUR",
        std::string(66, '-'),
        "Sterbekasse Tolde VVaG         15.03.    300.00    .  .     200.00",
        std::string(66, '-'),
        at("Summe der Versicherungen/Zahlungen", 56, "    200.00"),
        std::string(66, '-'),
        at("Total-Saldo dieses Auftrages", 53, "EUR    -25.00")};
    EXPECT_EQ(rows(KontrRech("    77")), expected);
}

TEST_F(Account, NarrowAccountHasNoPolicyColumn) {
    line(" ", "1", 100);
    entry("Allianz", 0, 300, 50);
    const auto r = rows(KontrRech("    77"));
    for (const std::string& row : r) {
        if (row.rfind("(Davon", 0) != 0) {
            EXPECT_EQ(row.size(), 56u) << row;
        }
    }
    EXPECT_EQ(r[9], "Name                          Erf-Dat  bez.am    bez-EUR");
    EXPECT_EQ(r[11], "Allianz                          .  .    .  .      50.00");
    EXPECT_EQ(r.back(), at("Total-Saldo dieses Auftrages", 43, "EUR     50.00"));
}

TEST_F(Account, KavelxGrossesUpOwnAndSupplementaryInvoices) {
    macro::setAppName("kavelx");
    line("1", "1", 100);
    line("0", "1", 10);
    line("2", "2", 40);
    line("3", "1", 1);
    const auto r = rows(KontrRech("    77"));
    EXPECT_EQ(r[0], at("unsere Eigenleistungs-Rechnung ", 46, "    127.60"));  // 100 and 10, plus 16 %
    EXPECT_EQ(r[1], at("unsere Fremdleistungs-Rechnung ", 46, "     40.00"));
    EXPECT_EQ(r[2], at("unsere Nachtrags-Rechnung ", 46, "      1.16"));
    EXPECT_EQ(r[4], at("Summe der Rechnungen", 43, "EUR    168.76"));
    EXPECT_EQ(r[5], std::string(56, ' '));
}

// A window may leave the lines or the insurance entries on another index; the account still
// finds the order by its number and leaves that index active. The other index puts the
// orders in reverse, so a seek in it finds no order at all.
TEST_F(Account, TheOrderIsFoundWhateverIndexATableWasLeftOn) {
    line(" ", "1", 100);
    line(" ", "1", 999, 78);
    line(" ", "1", 888, 12);
    entry("Allianz", 0, 300, 40);
    const char* reversed = "str(999999-auftrnr,6,0)";
    rdd::workspace().area(3).createIndex("xauftr_r", std::string(reversed) + "+kennz+zeile");
    rdd::workspace().area(2).createIndex("xvv_r", reversed);
    for (int left : {3, 2}) {
        SCOPED_TRACE(left == 3 ? "lines" : "insurance entries");
        rdd::workspace().area(3).setOrder(left == 3 ? 2 : 1);
        rdd::workspace().area(2).setOrder(left == 2 ? 2 : 1);
        const auto r = rows(KontrRech("    77"));
        EXPECT_EQ(r[5], at("Summe der Rechnungen", 43, "EUR    100.00"));
        EXPECT_EQ(r[r.size() - 3], at("Summe der Versicherungen/Zahlungen", 46, "     40.00"));
        EXPECT_EQ(r.back(), at("Total-Saldo dieses Auftrages", 43, "EUR     60.00"));
        EXPECT_EQ(rdd::workspace().area(left).order(), 2);
    }
}

TEST_F(Account, PrintedRowsWrapAtABlankAndFillTo79) {
    EXPECT_TRUE(printedRows("").empty());
    const std::string longLine = std::string(70, 'a') + " " + std::string(20, 'b');
    const auto r = printedRows("kurz\r\n" + longLine + "\r\n" + std::string(100, 'c'));
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], "kurz" + std::string(75, ' '));
    EXPECT_EQ(r[1], std::string(70, 'a') + std::string(9, ' '));
    EXPECT_EQ(r[2], std::string(20, 'b') + std::string(59, ' '));
    EXPECT_EQ(r[3], std::string(79, 'c'));
    EXPECT_EQ(r[4], std::string(21, 'c') + std::string(58, ' '));
}

}  // namespace
}  // namespace zev::invoicing::testing
