// The insurance entries of an order, from the case window's button: the window, the sum,
// saving in every way, leaving without saving, the limit of the sum, the write-back into vv
// and the totals of the case.
#include "insurance_fixture.h"
#include "masks/dialogff.h"

namespace zev::e2e {
namespace {

using Entries = InsuranceTest;

TEST_F(Entries, WindowShowsTitleSumAndFocusAndF10SavesTheTotals) {
    addEntries(1042, {{"2", "SKTOL", 500.0}, {"3", "WESER", 700.25}});
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([this] {
        EXPECT_EQ(topTitle(), kTitle1042);
        EXPECT_EQ(sumShown(), "1.200,25");  // through the display's picture
        EXPECT_EQ(xbp::focusPart(), entry("VERSKZ"));
        EXPECT_EQ(copy().lastRec(), 10u);
        EXPECT_TRUE(workCopyExists());
    });
    s.key(xbp::xbeK_F10);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(workCopyExists());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto e = entries(1042);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].code, "HANSE");
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 1200.25);
    EXPECT_NEAR(caseField(1042, "VERS_SUM").n(), 1200.25 * 1.95583, 0.006);
    EXPECT_NEAR(caseField(1042, "TOTALEU").n(), caseField(1042, "RECHSUMEU").n() - 1200.25, 0.001);
    EXPECT_NEAR(caseField(1042, "TOTAL").n(), caseField(1042, "RECHSUM").n() - caseField(1042, "VERS_SUM").n(), 0.001);
}

// A changed paid amount left with Enter: the window stores it and the display shows the new
// sum of the rows at once.
TEST_F(Entries, TheSumDisplayFollowsAChangedAmountAtOnce) {
    addEntries(1042, {{"2", "SKTOL", 500.0}});
    xbp::ScriptedUser s;
    openInsurance(s);
    typeInto(s, paidField(), "7", 13);
    s.check([] {
        const double first = copy().fieldGet(copy().fieldPos("BEZ_BETREU")).n();
        EXPECT_GT(first, 0.0);
        EXPECT_EQ(sumShown(), trim(transformN(first + 500.0, 12, 2, "9,999,999.99")));
        EXPECT_EQ(copy().recNo(), 1u);
    });
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 0.0);  // left without saving
}

// A number typed digit by digit into an amount field stands as typed: the browse of the rows
// repaints on every key, and were its row reads told to the window, each would re-read the
// field and put the caret back to the start ("1234,50" became "4321,50"). The paid amount
// is then saved into vv and the totals of the case.
struct TypedAmount {
    const char* name;
    const char* field;  // "&..." names the field a currency variable holds
};

class TypedAmounts : public InsuranceTest, public ::testing::WithParamInterface<TypedAmount> {};

TEST_P(TypedAmounts, SeveralDigitsAreKeptInTheirOrder) {
    const std::string field = GetParam().field;
    xbp::ScriptedUser s;
    openInsurance(s);
    typeInto(s, field, "1234,50");
    s.check([field] {
        const std::string name = trim(vars::get(field.substr(1)).str());
        EXPECT_DOUBLE_EQ(copy().fieldGet(copy().fieldPos(name)).n(), 1234.50);
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    if (field != paidField()) return;
    const auto e = entries(1042);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(e[0].paid, 1234.50);
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 1234.50);
    EXPECT_NEAR(caseField(1042, "TOTALEU").n(), caseField(1042, "RECHSUMEU").n() - 1234.50, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Entries, TypedAmounts,
                         ::testing::Values(TypedAmount{"Paid", "&b_b_g"}, TypedAmount{"Police", "&p_b_g"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Moving in the browse of the rows with a click, the keys or the wheel: the form shows the
// row under the cursor, and what is typed or removed then goes into that row. An amount typed
// and not yet left stays with the row it was typed into when the wheel moves on.
TEST_F(Entries, TheFormFollowsTheBrowseOfTheRows) {
    addEntries(1042, {{"2", "SKTOL", 3000.0}, {"3", "WESER", 700.25}});
    xbp::ScriptedUser s;
    openInsurance(s);
    auto rows = [] {
        auto form = std::dynamic_pointer_cast<masks::DialogFF>(vars::get("oEdit").obj());
        return std::dynamic_pointer_cast<xbp::XbpBrowse>(form ? xbp::partOf(form->BrowseFeld.at(1)) : nullptr);
    };
    auto shows = [&s](uint32_t rec, const std::string& name) {
        s.check([rec, name] {
            EXPECT_EQ(copy().recNo(), rec);
            EXPECT_EQ(shownIn("NAME1"), name);
        });
    };
    auto paidIn = [](uint32_t rec) {
        const uint32_t keep = copy().recNo();
        copy().goTo(rec);
        const double paid = copy().fieldGet(copy().fieldPos("BEZ_BETREU")).n();
        copy().goTo(keep);
        return paid;
    };
    clickRow(s, rows, 2);
    shows(2, "Kasse SKTOL");
    s.check([rows] { EXPECT_EQ(xbp::focusPart(), rows()); });
    s.key(xbp::xbeK_UP);
    shows(1, "Hanseatische Vorsorge");
    wheel(s, rows, -2);
    shows(3, "Kasse WESER");
    typeInto(s, paidField(), "2500,50", 13);
    s.check([paidIn] {
        EXPECT_DOUBLE_EQ(paidIn(3), 2500.50);
        EXPECT_DOUBLE_EQ(paidIn(2), 3000.0);
    });
    s.check([] { xbp::SetAppFocus(entry(paidField())); });
    s.key(25).type("99");
    wheel(s, rows, 1);
    shows(2, "Kasse SKTOL");
    s.check([paidIn, rows] {
        EXPECT_DOUBLE_EQ(paidIn(3), 99.0);
        EXPECT_DOUBLE_EQ(paidIn(2), 3000.0);
        EXPECT_EQ(shownIn(paidField()), "3000,00");
        // The list and the sum show what the row now holds.
        EXPECT_EQ(listed(rows(), 4, 3), "99.00");
        EXPECT_EQ(sumShown(), "3.099,00");  // as before the recount: one format
    });
    pressIn(s, "Löschen"_cp);
    s.answer(6);
    s.check([] {
        EXPECT_EQ(copy().recNo(), 2u);
        EXPECT_EQ(rowText("VERSKZ"), "----");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto e = entries(1042);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].code, "HANSE");
    EXPECT_EQ(e[1].code, "WESER");
    EXPECT_DOUBLE_EQ(e[1].paid, 99.0);
}

// Enter on a push button runs its program once.
TEST_F(Entries, EnterOnAButtonRunsItsProgramOnce) {
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([] { xbp::SetAppFocus(button("Löschen"_cp, top())); });
    s.key(13);
    s.check([] { EXPECT_EQ(topTitle(), "Versicherung löschen"_cp); });
    s.answer(6);
    s.check([] {
        EXPECT_EQ(topTitle(), kTitle1042);
        EXPECT_EQ(rowText("VERSKZ"), "----");
    });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(Entries, DmLeadingStoresTheSumInDmAndItsEuroTwin) {
    setSetting("DMEU", Value("D"));
    addEntries(1042, {{"2", "SKTOL", 500.0}});
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([] { EXPECT_EQ(sumShown(), "977,92"); });
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    const double dm = roundHalfAway(500 * 1.95583, 2);
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUM").n(), dm);
    EXPECT_NEAR(caseField(1042, "VERS_SUMEU").n(), dm / 1.95583, 0.006);
    EXPECT_NEAR(caseField(1042, "TOTAL").n(), caseField(1042, "RECHSUM").n() - dm, 0.001);
}

// Removing the entry, then leaving in each way: every way saves except Esc and No.
struct ExitCase {
    const char* name;
    std::function<void(xbp::ScriptedUser&)> leave;
    bool saved;
};

class ExitWays : public InsuranceTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitWays, SaveOrDropAndTheCopyIsErased) {
    const ExitCase& c = GetParam();
    xbp::ScriptedUser s;
    openInsurance(s);
    pressIn(s, "Löschen"_cp);
    s.answer(6);
    s.check([] {
        EXPECT_EQ(rowText("VERSKZ"), "----");
        EXPECT_EQ(rowText("BB"), "*");
        EXPECT_EQ(rowText("NAME1"), "***gelöscht***"_cp);
        EXPECT_EQ(shownIn("NAME1"), "***gelöscht***"_cp);
    });
    c.leave(s);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(workCopyExists());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(entries(1042).size(), c.saved ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExitWays,
    ::testing::Values(ExitCase{"F10", [](xbp::ScriptedUser& s) { s.key(xbp::xbeK_F10); }, true},
                      ExitCase{"OkButton", [](xbp::ScriptedUser& s) { InsuranceTest::pressIn(s, "OK"); }, true},
                      ExitCase{"EscYes", [](xbp::ScriptedUser& s) { s.key(27).answer(6); }, true},
                      ExitCase{"CloseControl", [](xbp::ScriptedUser& s) { InsuranceTest::closeInsurance(s); }, true},
                      ExitCase{"EscNo", [](xbp::ScriptedUser& s) { s.key(27).answer(7); }, false},
                      ExitCase{"EscCancelThenF10",
                               [](xbp::ScriptedUser& s) {
                                   s.key(27).answer(2);
                                   s.check([] { EXPECT_EQ(InsuranceTest::topTitle(), InsuranceTest::kTitle1042); });
                                   s.key(xbp::xbeK_F10);
                               },
                               true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Entries, RemovingShowsTheNewSumAtOnce) {
    addEntries(1042, {{"2", "SKTOL", 500.0}, {"3", "WESER", 700.0}});
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([] {
        EXPECT_EQ(sumShown(), "1.200,00");
        copy().goTo(2);
        copy().skip(0);
    });
    pressIn(s, "Löschen"_cp);
    s.answer(6);
    s.check([] { EXPECT_EQ(sumShown(), "700,00"); });
    pressIn(s, "Löschen"_cp);
    s.answer(7);  // declined: nothing changes
    s.check([] {
        EXPECT_EQ(sumShown(), "700,00");
        EXPECT_EQ(rowText("VERSKZ"), "----");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    const auto e = entries(1042);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].code, "WESER");
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 700.0);
}

// The limit blocks every way out that saves; Esc and No always closes.
struct LimitCase {
    const char* name;
    double second;  // the first entry holds 5,000,000.00
    std::function<void(xbp::ScriptedUser&)> leave;
    bool refused;
    bool saved;
};

class Limit : public InsuranceTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limit, TheSumAboveTheLimitIsRefused) {
    const LimitCase& c = GetParam();
    addEntries(1042, {{"2", "SKTOL", 5000000.0}, {"3", "WESER", c.second}});
    xbp::ScriptedUser s;
    openInsurance(s);
    c.leave(s);
    if (c.refused) {
        s.check([] {
            EXPECT_EQ(InsuranceTest::topTitle(), "A C H T U N G !");
            EXPECT_NE(InsuranceTest::topText().find("ist über 9.999.999 EUR!"_cp), std::string::npos) << topText();
        });
        s.key(13);
        s.check([] { EXPECT_EQ(InsuranceTest::topTitle(), InsuranceTest::kTitle1042); });
        s.key(27).answer(7);
    }
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(workCopyExists());
    });
    quit(s);
    runProgram(s);
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), c.saved ? 5000000.0 + c.second : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Limit,
    ::testing::Values(
        LimitCase{"F10", 5000000.0, [](xbp::ScriptedUser& s) { s.key(xbp::xbeK_F10); }, true, false},
        LimitCase{"EscYes", 5000000.0, [](xbp::ScriptedUser& s) { s.key(27).answer(6); }, true, false},
        LimitCase{"CloseControl", 5000000.0, [](xbp::ScriptedUser& s) { InsuranceTest::closeInsurance(s); }, true,
                  false},
        LimitCase{"EscNoCloses", 5000000.0, [](xbp::ScriptedUser& s) { s.key(27).answer(7); }, false, false},
        LimitCase{"JustBelowIsSaved", 4999999.99, [](xbp::ScriptedUser& s) { s.key(xbp::xbeK_F10); }, false, true}),
    [](const auto& i) { return std::string(i.param.name); });

// Order 1005 has no entries of its own in the default data.
class Rows : public InsuranceTest {
protected:
    void SetUp() override {
        InsuranceTest::SetUp();
        startOn(1005);
    }
    // vv record numbers of the order before the run.
    std::vector<uint32_t> recnos() {
        std::vector<uint32_t> r;
        for (const Entry& e : entries(1005)) r.push_back(e.recno);
        return r;
    }
    // Removes the second row and saves.
    void removeSecondAndSave() {
        xbp::ScriptedUser s;
        openInsurance(s);
        removeRow(s, 2);
        s.key(xbp::xbeK_F10);
        quit(s);
        runProgram(s);
    }
};

TEST_F(Rows, UnnumberedEntriesAreNumberedAndReuseTheLowestRecords) {
    addEntries(1005, {{"", "SKTOL", 1}, {"", "WESER", 2}, {"", "HANSE", 3}});
    const auto before = recnos();
    removeSecondAndSave();
    const auto e = entries(1005);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].recno, before[0]);
    EXPECT_EQ(e[1].recno, before[1]);
    EXPECT_EQ(e[0].code, "SKTOL");
    EXPECT_EQ(e[1].code, "HANSE");
    EXPECT_EQ(e[0].bb, "1");
    EXPECT_EQ(e[1].bb, "2");
    EXPECT_DOUBLE_EQ(caseField(1005, "VERS_SUMEU").n(), 4.0);
}

TEST_F(Rows, NumberedEntriesKeepTheirNumbers) {
    addEntries(1005, {{"1", "SKTOL", 1}, {"2", "WESER", 2}, {"3", "HANSE", 3}});
    removeSecondAndSave();
    const auto e = entries(1005);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].bb, "1");
    EXPECT_EQ(e[1].bb, "3");
}

TEST_F(Rows, TwelveEntriesMakeTwelveRowsAndMoreRowsAreAppended) {
    std::vector<NewEntry> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back({std::to_string(i), "SKTOL", double(i)});
    addEntries(1005, twelve);
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([] { EXPECT_EQ(copy().lastRec(), 12u); });
    pressIn(s, "Neu");
    s.check([] {
        EXPECT_EQ(copy().lastRec(), 13u);
        EXPECT_EQ(copy().recNo(), 13u);
        EXPECT_EQ(copy().fieldGet(copy().fieldPos("AUFTRNR")).n(), 1005.0);
        EXPECT_EQ(xbp::focusPart(), entry("VERSKZ"));
    });
    typeInto(s, "NAME1", "Nachlassgericht", 9);  // a first name line: the lookup by name opens
    s.key(27);                                    // leaving the list takes nothing
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    const auto e = entries(1005);
    ASSERT_EQ(e.size(), 13u);
    EXPECT_EQ(e[12].name1, "Nachlassgericht");
    EXPECT_EQ(e[12].bb, "");  // a new entry among numbered ones keeps its empty number
}

TEST_F(Rows, NewTakesTheFirstEmptyRowAgainWhileNothingIsEntered) {
    xbp::ScriptedUser s;
    openInsurance(s);
    pressIn(s, "Neu");
    s.check([] {
        EXPECT_EQ(copy().recNo(), 1u);
        EXPECT_EQ(copy().fieldGet(copy().fieldPos("AUFTRNR")).n(), 1005.0);
        EXPECT_EQ(xbp::focusPart(), entry("VERSKZ"));
    });
    pressIn(s, "Neu");
    s.check([] {
        EXPECT_EQ(copy().recNo(), 1u);
        EXPECT_EQ(copy().lastRec(), 10u);
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    EXPECT_TRUE(entries(1005).empty());
}

// Line numbers have two places: a row past the 99th keeps an empty number, from the lookup
// and at saving. A cut "10" would repeat row 10's number and, being a number, stop the
// numbering of the unnumbered rows.
TEST_F(Rows, RowsPastTheNinetyNinthKeepAnEmptyNumber) {
    addEntries(1005, std::vector<NewEntry>(100, {"", "SKTOL", 1}));
    xbp::ScriptedUser s;
    openInsurance(s);
    pressIn(s, "Neu");
    typeInto(s, "VERSKZ", "HANSE", 13);  // the exact code into the new row: taken at once
    s.check([] {
        EXPECT_EQ(copy().recNo(), 101u);
        EXPECT_EQ(rowText("NAME1"), "Hanseatische Vorsorge");
        EXPECT_EQ(rowText("BB"), "");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    const auto e = entries(1005);
    ASSERT_EQ(e.size(), 101u);
    EXPECT_EQ(e[0].bb, "1");
    EXPECT_EQ(e[98].bb, "99");
    EXPECT_EQ(e[99].bb, "");
    EXPECT_EQ(e[100].bb, "");
    EXPECT_EQ(e[100].code, "HANSE");
}

// The stored sum is the sum of the saved entries. A filler row given a name (an insurer the
// register does not hold) is saved as an entry of the order; a code typed alone names no
// insurer, and an amount alone makes no entry: those rows are dropped, their amounts not counted.
TEST_F(Rows, TheStoredSumIsTheSumOfTheSavedEntries) {
    addEntries(1005, {{"1", "SKTOL", 100}});
    xbp::ScriptedUser s;
    openInsurance(s);
    auto toRow = [](uint32_t rec) {
        return [rec] {
            copy().goTo(rec);
            copy().skip(0);
        };
    };
    s.check([] {
        // What the amount field writes into a filler row nobody assigned to the order.
        copy().goTo(5);
        copy().fieldPut(copy().fieldPos("BEZ_BETREU"), Value(300.0));
    });
    s.check(toRow(3));
    typeInto(s, "VERSKZ", "zzz", 13);  // lower case: the list opens behind the last code
    s.key(27);                          // Esc: the row keeps the typed code
    s.check([] { EXPECT_EQ(rowText("VERSKZ"), "zzz"); });
    s.check(toRow(4));
    typeInto(s, "NAME1", "Kleine Kasse", 13);  // no insurer of that name: an empty list
    s.key(27);
    s.check([] { EXPECT_EQ(rowText("NAME1"), "Kleine Kasse"); });
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    const auto e = entries(1005);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].code, "SKTOL");
    EXPECT_EQ(e[1].code, "");
    EXPECT_EQ(e[1].name1, "Kleine Kasse");
    EXPECT_DOUBLE_EQ(caseField(1005, "VERS_SUMEU").n(), 100.0);
}

}  // namespace
}  // namespace zev::e2e
