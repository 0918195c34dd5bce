// Navigation through the cases with the push buttons and their shortcuts, the removal of a
// case without order number, writing an edited field on the move, and deleting a case.
#include "e2e_fixture.h"

namespace zev::e2e {
namespace {

class NavigationTest : public E2eTest {};

TEST_F(NavigationTest, FirstPreviousNextLastAndTheCaseWithoutNumberIsRemoved) {
    appendRecord("best", {{"AUFTRNR", Value(0.0)}, {"NAME", Value("Ohne Nummer")}});
    auto at = [](double n) { return [n] { EXPECT_EQ(caseNumber(), n); }; };
    xbp::ScriptedUser s;
    press(s, "Anfang");
    s.check([] {
        EXPECT_EQ(caseNumber(), 0);  // "     0" sorts first
        EXPECT_EQ(shown("NAME"), "Ohne Nummer");
    });
    press(s, "vor >");
    s.check([] {
        EXPECT_EQ(caseNumber(), 100);
        EXPECT_EQ(shown("NAME"), "Erdbestattung");
        // the record buffer: one empty element per field
        Value buf = caseWindow()->aData1;
        ASSERT_TRUE(buf.isArray());
        EXPECT_EQ(buf.size(), static_cast<size_t>(cases().fieldCount()));
        EXPECT_TRUE(buf.at(1).isNil());
    });
    press(s, "< zurück"_cp);
    s.check(at(100));  // the number-0 case is gone: 100 is the first case now
    press(s, "Ende");
    s.check(at(1045));
    press(s, "vor >");
    s.check([] {
        EXPECT_EQ(caseNumber(), 1045);  // stays on the last case
        EXPECT_EQ(shown("NAME"), "Bosse");
    });
    press(s, "< zurück"_cp);
    s.check(at(1044));
    s.key(xbp::xbeK_PGDN);  // the shortcuts of the buttons
    s.check(at(1045));
    s.key(xbp::xbeK_PGUP);
    s.check(at(1044));
    s.key(xbp::altKey('A'));
    s.check(at(100));
    s.key(xbp::altKey('E'));
    s.check(at(1045));
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("best", "AUFTRNR", 0), 0);
    EXPECT_EQ(countWhere("best", "AUFTRNR", 100), 1);
}

TEST_F(NavigationTest, AnEditedFieldIsWrittenWhenLeftAndWhenTheCaseIsLeft) {
    xbp::ScriptedUser s;
    // NAME has the focus: replace it and leave the field with Tab.
    s.key(25).type("Hinrichsen").key(9);
    // GEB_NAME (two fields further): replaced and left by moving to the next case at once.
    s.key(9).key(25).type("Petersen").key(xbp::xbeK_PGDN);
    s.check([] {
        EXPECT_EQ(caseNumber(), 1043);
        EXPECT_EQ(shown("NAME"), "Tietje");
    });
    press(s, "< zurück"_cp);
    s.check([] {
        EXPECT_EQ(shown("NAME"), "Hinrichsen");
        EXPECT_EQ(shown("GEB_NAME"), "Petersen");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "NAME")), "Hinrichsen");
    EXPECT_EQ(trimmed(caseField(1042, "GEB_NAME")), "Petersen");
    EXPECT_EQ(trimmed(caseField(1043, "NAME")), "Tietje");
}

TEST_F(NavigationTest, DeletionAskedNoKeepsYesRemovesTheCaseWithItsRows) {
    const int vvRows = countWhere("vv", "AUFTRNR", 1042), lines = countWhere("auftr", "AUFTRNR", 1042);
    ASSERT_GT(vvRows + lines, 0);
    xbp::ScriptedUser s;
    press(s, "Löschen"_cp);
    s.check([] { EXPECT_EQ(topTitle(), "Gesamt-Auftrag Nr.   1042 löschen?"_cp); });
    s.answer(7);
    s.check([] { EXPECT_EQ(caseNumber(), 1042); });
    press(s, "Löschen"_cp);
    s.answer(6);
    s.check([] {
        EXPECT_EQ(caseNumber(), 1043);  // the next case, never the deleted one
        EXPECT_EQ(shown("NAME"), "Tietje");
    });
    s.key(xbp::altKey('E'));
    press(s, "Löschen"_cp);
    s.answer(6);
    s.check([] {
        EXPECT_EQ(caseNumber(), 1044);  // the last case deleted: the previous one
        EXPECT_EQ(shown("NAME"), "Spreckels");
    });
    press(s, "< zurück"_cp);
    s.check([] { EXPECT_EQ(caseNumber(), 1043); });  // 1042 is not found by the navigation
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("best", "AUFTRNR", 1042), 0);
    EXPECT_EQ(countWhere("best", "AUFTRNR", 1045), 0);
    EXPECT_EQ(countWhere("vv", "AUFTRNR", 1042), 0);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1042), 0);
    EXPECT_EQ(countWhere("best", "AUFTRNR", 1043), 1);
}

}  // namespace
}  // namespace zev::e2e
