// The case search (by number, by the list of names) and the new order (empty, copy, refused
// numbers).
#include "e2e_fixture.h"
#include "platform/macro/stdlib.h"

namespace zev::e2e {
namespace {

class SearchTest : public E2eTest {};

TEST_F(SearchTest, ByOrderNumberAndAgainAfterANumberThatDoesNotExist) {
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.check([] { EXPECT_EQ(topTitle(), "Auftrags-Nr. (oder ´v ´+Verstorbener/´a ´+Auftraggeber):"_cp); });
    s.type("999").key(13);
    s.check([] {
        EXPECT_EQ(topTitle(), "Andere Auftrag-Nr. :");
        EXPECT_EQ(caseNumber(), 1042);  // the case on screen stayed
    });
    s.type("1010").key(13);
    s.check([] {
        EXPECT_EQ(caseNumber(), 1010);
        EXPECT_EQ(shown("NAME"), "Dreyer");
        EXPECT_EQ(cases().order(), 1);
        EXPECT_EQ(xbp::modalTop(), caseWindow());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(SearchTest, ByNameInTheListThenTheNextCaseInNameOrder) {
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("v kück"_cp).key(13);
    s.check([] {
        EXPECT_EQ(topTitle(), "Vuvaderungsfall suchen zu  >v kück<"_cp);
        EXPECT_EQ(caseNumber(), 1007);  // the list stands on the first name at or after KÜCK
        EXPECT_EQ(cases().order(), 2);
    });
    s.key(13);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 1007);
        EXPECT_EQ(shown("NAME"), "Kück"_cp);
    });
    s.key(xbp::xbeK_PGDN);
    s.check([] { EXPECT_EQ(shown("NAME"), "Lindemann"); });  // name order stays active
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(SearchTest, ByClientNameAbandonedWithEscThenKeptWithAnEmptyAnswer) {
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("a meyer").key(13);
    s.check([] { EXPECT_EQ(cases().order(), 3); });
    s.key(xbp::xbeK_DOWN).key(27);
    s.check([] { EXPECT_EQ(topTitle(), "Andere Auftrag-Nr. :"); });
    double where = 0;
    s.check([&where] { where = caseNumber(); });
    s.key(13);  // an empty answer keeps the case the list stood on
    s.check([&where] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), where);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

class NewOrderTest : public E2eTest {};

TEST_F(NewOrderTest, ANewEmptyCaseWithItsDefaults) {
    xbp::ScriptedUser s;
    press(s, "Neu / Kopie");
    s.check([] { EXPECT_EQ(topTitle(), "Neue Auftrag-Nr. eingeben :"); });
    s.type("1234567").key(13);
    s.check([] { EXPECT_EQ(topTitle(), "Zu lang! Neue Auftrag-Nr. :"); });
    s.type("1001").key(13);
    s.check([] { EXPECT_EQ(topTitle(), "Schon belegt! Neue Auftrag-Nr. :"); });
    s.type("B").key(13);  // a copy needs a number of its own: asked again, nothing is taken
    s.check([] {
        EXPECT_EQ(topTitle(), "Neue Auftrag-Nr. eingeben :");
        EXPECT_EQ(caseNumber(), 1042);
    });
    s.type("4711").key(13);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 4711);
        EXPECT_EQ(shown("AUFTRNR"), "4711");
        EXPECT_EQ(shown("TODESURS"), "natürlicher Tod"_cp);
        EXPECT_EQ(shown("STAATSAN"), "deutsch");
        EXPECT_EQ(shown("NAME"), "");
    });
    s.type("Neumann").key(9);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("best", "AUFTRNR", 4711), 1);
    EXPECT_EQ(trimmed(caseField(4711, "NAME")), "Neumann");
    EXPECT_EQ(trimmed(caseField(4711, "TODESURS")), "natürlicher Tod"_cp);
}

// A copy under the program's own name and under the kavelx link: the amounts of the case
// (main and supplementary invoices, their sum, insurance sum and balance, both currencies)
// become 0 in the copy, or stay as they are in the kavelx installation.
struct CopyVariant {
    const char* exe;
    bool keepsAmounts;
};

class CopyTest : public E2eTest, public ::testing::WithParamInterface<CopyVariant> {
protected:
    void TearDown() override {
        macro::setAppName(oldApp_);
        E2eTest::TearDown();
    }
    const std::string oldApp_ = macro::appName();
};

const char* const kAmountFields[] = {"RECHBETR0", "RECHBTR0EU", "RECHBETR1", "RECHBTR1EU", "RECHBETR2",
                                     "RECHBTR2EU", "RECHBETR3", "RECHBTR3EU", "RECHSUM", "RECHSUMEU",
                                     "VERS_SUM", "VERS_SUMEU", "TOTAL", "TOTALEU"};

TEST_P(CopyTest, ACopyTakesTheCaseWithItsRowsAndItsAmountsAsTheInstallationSays) {
    const int vvRows = countWhere("vv", "AUFTRNR", 1001), lines = countWhere("auftr", "AUFTRNR", 1001);
    ASSERT_EQ(vvRows, 2);
    ASSERT_EQ(lines, 17);
    // Supplementary invoices of the case (the sample has none).
    withTable("best", [](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof() && a.fieldGet(a.fieldPos("AUFTRNR")).n() != 1001; a.skip(1)) {
        }
        const std::pair<const char*, double> extra[] = {{"RECHBETR1", 391.17}, {"RECHBTR1EU", 200.00},
                                                        {"RECHBETR2", 97.79},  {"RECHBTR2EU", 50.00},
                                                        {"RECHBETR3", 19.56},  {"RECHBTR3EU", 10.00}};
        for (const auto& [f, v] : extra) a.fieldPut(a.fieldPos(f), Value(v));
        a.commit();
    });
    std::vector<double> before;
    for (const char* f : kAmountFields) {
        before.push_back(caseField(1001, f).n());
        ASSERT_NE(before.back(), 0) << f;
    }
    macro::setAppName(std::string(ZEV_BINARY_DIR) + "/" + GetParam().exe);
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("1001").key(13);
    press(s, "Neu / Kopie");
    s.type("b:4712").key(13);
    s.check([] {
        EXPECT_EQ(caseNumber(), 4712);
        EXPECT_EQ(shown("NAME"), "Brunkhorst");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("vv", "AUFTRNR", 4712), vvRows);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 4712), lines);
    EXPECT_EQ(countWhere("vv", "AUFTRNR", 1001), vvRows);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1001), lines);
    for (size_t i = 0; i < std::size(kAmountFields); ++i) {
        EXPECT_DOUBLE_EQ(caseField(4712, kAmountFields[i]).n(), GetParam().keepsAmounts ? before[i] : 0)
            << kAmountFields[i];
        EXPECT_DOUBLE_EQ(caseField(1001, kAmountFields[i]).n(), before[i]) << kAmountFields[i];
    }
    EXPECT_EQ(trimmed(caseField(4712, "ANSP_NAME")), trimmed(caseField(1001, "ANSP_NAME")));
    // the temporary tables are gone
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
        std::string name = upperName(e.path().filename().string());
        EXPECT_TRUE(name.rfind("VER2", 0) != 0 && name.rfind("AUF3", 0) != 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Installations, CopyTest,
                         ::testing::Values(CopyVariant{"zev_rodod", false}, CopyVariant{"kavelx", true}),
                         [](const ::testing::TestParamInfo<CopyVariant>& i) { return std::string(i.param.exe); });

TEST_F(NewOrderTest, NothingIsCreatedForZeroTextOrAnEmptyAnswer) {
    xbp::ScriptedUser s;
    for (const char* answer : {"0", "X", ""}) {
        press(s, "Neu / Kopie");
        s.type(answer).key(13);
        s.check([] {
            EXPECT_EQ(xbp::modalTop(), caseWindow());
            EXPECT_EQ(caseNumber(), 1042);
            EXPECT_EQ(shown("NAME"), "Hinrichs");
        });
    }
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("best", "AUFTRNR", 0), 0);
}

}  // namespace
}  // namespace zev::e2e
