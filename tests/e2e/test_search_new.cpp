// The case search (by number, by the list of names) and the new order (empty, copy, refused
// numbers).
#include "e2e_fixture.h"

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

TEST_F(NewOrderTest, ACopyTakesTheCaseWithItsRowsAndZeroTotals) {
    const int vvRows = countWhere("vv", "AUFTRNR", 1001), lines = countWhere("auftr", "AUFTRNR", 1001);
    ASSERT_EQ(vvRows, 2);
    ASSERT_EQ(lines, 17);
    const double total = caseField(1001, "RECHSUMEU").n();
    ASSERT_GT(total, 0);
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("1001").key(13);
    press(s, "Neu / Kopie");
    s.type("b:4712").key(13);
    s.check([] {
        EXPECT_EQ(caseNumber(), 4712);
        EXPECT_EQ(shown("NAME"), "Brunkhorst");
        EXPECT_EQ(shown("RECHSUMEU"), "0,00");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("vv", "AUFTRNR", 4712), vvRows);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 4712), lines);
    EXPECT_EQ(countWhere("vv", "AUFTRNR", 1001), vvRows);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1001), lines);
    for (const char* f : {"RECHBETR0", "RECHBTR0EU", "RECHSUM", "RECHSUMEU", "VERS_SUM", "VERS_SUMEU", "TOTAL", "TOTALEU"})
        EXPECT_DOUBLE_EQ(caseField(4712, f).n(), 0) << f;
    EXPECT_DOUBLE_EQ(caseField(1001, "RECHSUMEU").n(), total);
    EXPECT_EQ(trimmed(caseField(4712, "ANSP_NAME")), trimmed(caseField(1001, "ANSP_NAME")));
    // the temporary tables are gone
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
        std::string name = upperName(e.path().filename().string());
        EXPECT_TRUE(name.rfind("VER2", 0) != 0 && name.rfind("AUF3", 0) != 0) << name;
    }
}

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
