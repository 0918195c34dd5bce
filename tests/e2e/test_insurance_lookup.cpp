// The insurer lookup of the insurance screen as a table of cases: what is typed into the code
// or the name field of a row, what the user does in the list and the replace question, and
// what the rows of the work copy hold afterwards. Order 1005 starts with empty rows.
#include "insurance_fixture.h"
#include "masks/dialogff.h"
#include "platform/rdd/station_waits.h"
#include "platform/xbp/dialogs.h"
#include "start/wait_notice.h"
#include "station.h"

namespace zev::e2e {
namespace {

using S = xbp::ScriptedUser;

struct Row {
    uint32_t rec;
    std::string code, bb, name1, anl3, anl4, kennzab;
};

struct LookupCase {
    const char* name;
    std::function<void(S&)> steps;
    std::vector<Row> rows;  // the rows checked afterwards ("" = empty field)
};

class Lookup : public InsuranceTest, public ::testing::WithParamInterface<LookupCase> {
public:
    static std::string field(const char* f) {
        Value v = copy().fieldGet(copy().fieldPos(f));
        return v.isChar() ? trim(v.str()) : std::string();
    }
    static void listShows(S& s, const std::string& title, const std::string& current) {
        s.check([title, current] {
            EXPECT_EQ(topTitle(), title);
            rdd::WorkArea& vers = rdd::workspace().area(5);
            EXPECT_EQ(vers.eof() ? "<end>" : trim(vers.fieldGet(vers.fieldPos("VERSKZ")).str()), current);
        });
    }
    static void noList(S& s) {
        s.check([] { EXPECT_EQ(topTitle().find("Versicherungsadresse suchen"), std::string::npos); });
    }
    static void question(S& s, int answer) {
        s.check([] { EXPECT_EQ(topTitle(), "Versicherungseintrag ..."); });
        s.answer(answer);
    }
    static void noQuestion(S& s) {
        s.check([] { EXPECT_EQ(topTitle().find("Versicherungsanschreiben"), 0u) << topTitle(); });
    }
    // A code the register holds, typed into a row without insurer: taken at once.
    static void exact(S& s, const std::string& code, int leaveKey = 13) {
        typeInto(s, "VERSKZ", code, leaveKey);
        noList(s);
        noQuestion(s);
    }
    // The same into a row that holds an insurer: the replace question. The code the field
    // shows is cleared first.
    static void replace(S& s, const std::string& code, int answer) {
        s.check([] { xbp::SetAppFocus(entry("VERSKZ")); });
        s.key(xbp::xbeK_HOME).key(25).type(code).key(13);
        noList(s);
        question(s, answer);
    }
};

TEST_P(Lookup, RowsAfterTheLookup) {
    startOn(1005);
    const LookupCase& c = GetParam();
    S s;
    openInsurance(s);
    c.steps(s);
    s.check([&c] {
        const std::string today = formatDate(zev::today(), "yyyymmdd");
        for (const Row& r : c.rows) {
            SCOPED_TRACE("row " + std::to_string(r.rec));
            copy().goTo(r.rec);
            EXPECT_EQ(field("VERSKZ"), r.code);
            EXPECT_EQ(field("BB"), r.bb);
            EXPECT_EQ(field("NAME1"), r.name1);
            EXPECT_EQ(field("ANL3"), r.anl3);
            EXPECT_EQ(field("ANL4"), r.anl4);
            EXPECT_EQ(field("KENNZAB"), r.kennzab);
            const bool filled = !r.kennzab.empty();
            EXPECT_EQ(copy().fieldGet(copy().fieldPos("AUFTRNR")).n(), filled ? 1005.0 : 0.0);
            if (filled) {
                EXPECT_EQ(formatDate(copy().fieldGet(copy().fieldPos("ERF_DATUM")).d(), "yyyymmdd"), today);
            }
        }
    });
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
}

const std::string kTitle = "Versicherungsadresse suchen zu ";
const Row kSktol{1, "SKTOL", "1", "Sterbekasse Tolde", "1 Vers.-Karte", "", "B"};

INSTANTIATE_TEST_SUITE_P(
    Insurance, Lookup,
    ::testing::Values(
        LookupCase{"ExactCodeNoList", [](S& s) { Lookup::exact(s, "SKTOL"); }, {kSktol}},
        LookupCase{"UnknownCodeListsFromTheNextCode",
                   [](S& s) {
                       Lookup::typeInto(s, "VERSKZ", "SKTOA", 9);
                       Lookup::listShows(s, kTitle + "SKTOA", "SKTOL");
                       s.key(13);
                       Lookup::noQuestion(s);  // the typed code alone is no insurer
                   },
                   {kSktol}},
        // A new row holds only the code typed for this search: it takes the insurer without
        // the replace question, and the next row stays empty.
        LookupCase{"NewRowTakesTheInsurerWithoutAQuestion",
                   [](S& s) {
                       Lookup::pressIn(s, "Neu");
                       Lookup::exact(s, "HANSE", 9);
                   },
                   {{1, "HANSE", "1", "Hanseatische Vorsorge", "1 Vers.-Karte", "", "B"},
                    {2, "", "", "", "", "", ""}}},
        // A code left in the row by an earlier search the clerk left with Esc is no insurer either.
        LookupCase{"ACodeLeftByAnEarlierSearchIsNoInsurer",
                   [](S& s) {
                       Lookup::typeInto(s, "VERSKZ", "sktol", 13);
                       Lookup::listShows(s, kTitle + "sktol", "<end>");
                       s.key(27);
                       Lookup::exact(s, "WESER");
                   },
                   {{1, "WESER", "1", "Weserland Sterbegeldkasse", "1 Vers.-Karte", "", "B"},
                    {2, "", "", "", "", "", ""}}},
        // Enter behind the last code takes nothing: the row is empty again.
        LookupCase{"LowerCaseCodeEndsBehindTheLastCodeAndTakesNothing",
                   [](S& s) {
                       Lookup::typeInto(s, "VERSKZ", "sktol", 13);
                       Lookup::listShows(s, kTitle + "sktol", "<end>");
                       s.key(13);
                   },
                   {{1, "", "", "", "", "", ""}}},
        LookupCase{"NamePartListsMatchingNamesOnly",
                   [](S& s) {
                       Lookup::typeInto(s, "NAME1", "Tolde", 13);
                       Lookup::listShows(s, kTitle, "BKKSW");
                       s.check([] {
                           rdd::WorkArea& vers = rdd::workspace().area(5);
                           int n = 0;
                           for (vers.goTop(); !vers.eof(); vers.skip(1)) ++n;
                           EXPECT_EQ(n, 6);  // "Tolde" in name1 of six insurers; FWSTK has it in name2 only
                           vers.goTop();
                       });
                       s.key(13);
                   },
                   {{1, "BKKSW", "1", "BKK Sägewerke Tolde"_cp, "1 Rechnung", "1 Krankenschein-Heft", "B"}}},
        LookupCase{"NamePartOfAnotherCaseFindsNothingAndTakesNothing",
                   [](S& s) {
                       Lookup::typeInto(s, "NAME1", "tolde", 13);
                       Lookup::listShows(s, kTitle, "<end>");
                       s.key(13);
                   },
                   {{1, "", "", "", "", "", ""}}},
        // A search that found nothing leaves the register as the next search needs it.
        LookupCase{"ASearchAfterOneThatFoundNothingFindsItsInsurers",
                   [](S& s) {
                       Lookup::typeInto(s, "NAME1", "tolde", 13);
                       Lookup::listShows(s, kTitle, "<end>");
                       s.key(13);
                       Lookup::typeInto(s, "NAME1", "Tolde", 13);
                       Lookup::listShows(s, kTitle, "BKKSW");
                       s.key(13);
                   },
                   {{1, "BKKSW", "1", "BKK Sägewerke Tolde"_cp, "1 Rechnung", "1 Krankenschein-Heft", "B"}}},
        LookupCase{"EscInTheListKeepsWhatWasTyped",
                   [](S& s) {
                       Lookup::typeInto(s, "NAME1", "Tolde", 13);
                       s.key(27);
                   },
                   {{1, "", "", "Tolde", "", "", ""}}},
        // "anhängen": the row stood on gets back what the search's text replaced.
        LookupCase{"ReplaceNoGoesIntoTheFirstEmptyRow",
                   [](S& s) {
                       Lookup::exact(s, "SKTOL");
                       Lookup::replace(s, "WESER", 6);
                       Lookup::replace(s, "HANSE", 7);
                   },
                   {{1, "WESER", "1", "Weserland Sterbegeldkasse", "1 Vers.-Karte", "", "B"},
                    {2, "HANSE", "2", "Hanseatische Vorsorge", "1 Vers.-Karte", "", "B"}}},
        LookupCase{"ReplaceNoByNameKeepsTheNameOfTheRowStoodOn",
                   [](S& s) {
                       Lookup::exact(s, "SKTOL");
                       s.check([] { xbp::SetAppFocus(Lookup::entry("NAME1")); });
                       s.key(xbp::xbeK_HOME).key(25).type("Weserland").key(13);
                       Lookup::listShows(s, kTitle, "WESER");
                       s.key(13);
                       Lookup::question(s, 7);
                   },
                   {kSktol, {2, "WESER", "2", "Weserland Sterbegeldkasse", "1 Vers.-Karte", "", "B"}}},
        LookupCase{"ReplaceCancelLeavesTheRowAsTyped",
                   [](S& s) {
                       Lookup::exact(s, "SKTOL");
                       Lookup::replace(s, "WESER", 2);
                   },
                   {{1, "WESER", "1", "Sterbekasse Tolde", "1 Vers.-Karte", "", "B"}, {2, "", "", "", "", "", ""}}},
        LookupCase{"AHealthInsurerReplacedKeepsItsLastEnclosures",
                   [](S& s) {
                       Lookup::exact(s, "BKKSW");
                       Lookup::replace(s, "SKTOL", 6);
                   },
                   {{1, "SKTOL", "1", "Sterbekasse Tolde", "1 Vers.-Karte", "1 Krankenschein-Heft", "B"}}}),
    [](const auto& i) { return std::string(i.param.name); });

// What the window shows after a lookup is what the row holds. Row 1 of case 1042 holds HANSE,
// and a text is typed over its code or its name: a lookup that takes no insurer (Enter on an
// empty list, or behind the last code) gives the row back what the text replaced; Esc keeps
// the text; a chosen insurer fills the row. F10 stores the row as the window showed it.
struct ShownCase {
    const char* name;
    const char* field;    // the field typed over
    const char* typed;
    const char* current;  // the insurer under the list's cursor ("<end>": none)
    int key;              // the key in the list
    int answer;           // to the replace question, 0 when none comes
    const char* code;     // the row's code and name afterwards
    const char* name1;
};

class Shown : public InsuranceTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(Shown, TheWindowShowsWhatTheRowHolds) {
    const ShownCase& c = GetParam();
    startOn(1042);
    S s;
    openInsurance(s);
    s.check([&c] { xbp::SetAppFocus(entry(c.field)); });
    s.key(xbp::xbeK_HOME).key(25).type(c.typed).key(13);
    Lookup::listShows(s, kTitle + (std::string(c.field) == "VERSKZ" ? c.typed : ""), c.current);
    s.key(c.key);
    if (c.answer) Lookup::question(s, c.answer);
    s.check([&c] {
        EXPECT_EQ(topTitle(), kTitle1042);
        EXPECT_EQ(copy().recNo(), 1u);
        EXPECT_EQ(rowText("VERSKZ"), c.code);
        EXPECT_EQ(rowText("NAME1"), c.name1);
        EXPECT_EQ(shownIn("VERSKZ"), c.code);
        EXPECT_EQ(shownIn("NAME1"), c.name1);
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<Entry> stored = entries(1042);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].code, c.code);
    EXPECT_EQ(stored[0].name1, c.name1);
}

INSTANTIATE_TEST_SUITE_P(
    Insurance, Shown,
    ::testing::Values(
        ShownCase{"NoNameMatchEnter", "NAME1", "Kasse", "<end>", 13, 0, "HANSE", "Hanseatische Vorsorge"},
        ShownCase{"NoNameMatchEsc", "NAME1", "Kasse", "<end>", 27, 0, "HANSE", "Kasse"},
        ShownCase{"CodeBehindTheLastEnter", "VERSKZ", "sktol", "<end>", 13, 0, "HANSE", "Hanseatische Vorsorge"},
        ShownCase{"NameMatchChosen", "NAME1", "Weserland", "WESER", 13, xbp::XBPMB_RET_YES, "WESER",
                  "Weserland Sterbegeldkasse"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

// The taken-over mark goes into kennzab, else into ausw1, else nowhere: vv made anew with the
// one or the other field, or neither.
class Mark : public InsuranceTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    void remakeEntries(const std::string& markField) {
        remakeTable("vv", "KENNZAB", markField.empty() ? "" : markField + ":C:1:0");
    }
};

TEST_P(Mark, TheMarkGoesIntoTheFieldTheTableHas) {
    const auto [field, expected] = GetParam();
    remakeEntries(field);
    startOn(1005);
    xbp::ScriptedUser s;
    openInsurance(s);
    typeInto(s, "VERSKZ", "SKTOL", 13);
    s.check([field = std::string(field), expected = std::string(expected)] {
        EXPECT_EQ(Lookup::field("NAME1"), "Sterbekasse Tolde");
        for (const char* f : {"KENNZAB", "AUSW1"})
            if (copy().fieldPos(f) > 0) {
                EXPECT_EQ(Lookup::field(f), f == field ? expected : "") << f;
            }
        EXPECT_EQ(copy().fieldPos("KENNZAB") > 0 || copy().fieldPos("AUSW1") > 0, !field.empty());
    });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Insurance, Mark,
                         ::testing::Values(std::pair{"KENNZAB", "B"}, std::pair{"AUSW1", "B"}, std::pair{"", ""}),
                         [](const auto& i) { return std::string(*i.param.first ? i.param.first : "Neither"); });

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

// The enclosure lines follow the insurer's group: gruppe, else etgruppe; a register with
// neither counts every insurer as one of the other groups. BKKSW is a health insurer.
struct GroupCase {
    const char* name;
    const char* header;  // GRUPPE redefined as this, or left out when empty
    const char* anl3;
    const char* anl4;
};

class Groups : public InsuranceTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(Groups, TheEnclosuresFollowTheGroupField) {
    const GroupCase& c = GetParam();
    remakeTable("vers", "GRUPPE", c.header);
    startOn(1005);
    xbp::ScriptedUser s;
    openInsurance(s);
    typeInto(s, "VERSKZ", "BKKSW", 13);
    s.check([&c] {
        EXPECT_EQ(Lookup::field("NAME1"), "BKK Sägewerke Tolde"_cp);
        EXPECT_EQ(Lookup::field("ANL3"), c.anl3);
        EXPECT_EQ(Lookup::field("ANL4"), c.anl4);
    });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Insurance, Groups,
                         ::testing::Values(GroupCase{"Gruppe", "GRUPPE:C:2:0", "1 Rechnung", "1 Krankenschein-Heft"},
                                           GroupCase{"Etgruppe", "ETGRUPPE:C:2:0", "1 Rechnung",
                                                     "1 Krankenschein-Heft"},
                                           GroupCase{"Neither", "", "1 Vers.-Karte", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

// Case 1042 holds HANSE in row 1. A new row takes HANSE too; back on row 1 (the list's up
// arrow) NORDH is typed over its code and "anhängen" chosen: a third row takes Nordheide and
// row 1 keeps the code of its Hanseatische Vorsorge, in the window and in the stored entries.
TEST_F(InsuranceTest, AppendingGivesTheRowStoodOnItsCodeBack) {
    startOn(1042);
    xbp::ScriptedUser s;
    openInsurance(s);
    pressIn(s, "Neu");
    s.type("HANSE").key(9);
    s.check([] { EXPECT_EQ(copy().recNo(), 2u); });
    // The up arrow of the rows' scroll bar, at the top of the browse's right edge.
    s.check([] {
        auto form = std::dynamic_pointer_cast<masks::DialogFF>(vars::get("oEdit").obj());
        auto rows = std::dynamic_pointer_cast<xbp::XbpBrowse>(form ? xbp::partOf(form->BrowseFeld.at(1)) : nullptr);
        ASSERT_TRUE(rows);
        const xbp::XbpSize size = rows->currentSize();
        xbp::sendNativeClick(rows, {size.w - 5, size.h - rows->captionHeight() - 5});
    });
    s.check([] { EXPECT_EQ(copy().recNo(), 1u); });
    s.click([] { return entry("VERSKZ"); });
    s.key(xbp::xbeK_HOME).type("NORDH").key(9);
    s.check([] { EXPECT_EQ(topTitle(), "Versicherungseintrag ..."); });
    s.key('n');
    s.check([] {
        EXPECT_EQ(copy().recNo(), 3u);
        EXPECT_EQ(shownIn("NAME1"), "Nordheide Lebensversicherung");
        copy().goTo(1);
        EXPECT_EQ(rowText("VERSKZ"), "HANSE");
        EXPECT_EQ(rowText("NAME1"), "Hanseatische Vorsorge");
        copy().goTo(3);
    });
    pressIn(s, "OK");
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    std::vector<std::string> stored;
    for (const Entry& e : entries(1042)) stored.push_back(e.bb + " " + e.code + " " + e.name1);
    EXPECT_EQ(stored, (std::vector<std::string>{"1 HANSE Hanseatische Vorsorge", "2 HANSE Hanseatische Vorsorge",
                                                "3 NORDH Nordheide Lebensversicherung"}));
}

// Another workstation stopped in the middle of a change of the insurers' index keeps the
// index's lock. A code typed into a new row is looked up: the lookup waits behind the notice;
// Esc gives the wait up and leaves the clerk in the insurance window, the code typed, no
// insurer taken, the program running; the window is left without storing and nothing of
// 1042's entries has changed.
TEST_F(InsuranceTest, AGivenUpWaitForAnotherWorkstationLeavesTheClerkInTheInsuranceWindow) {
    setSetting("LOC_OR_NET", Value("N"));
    startOn(1042);
    const std::vector<Entry> before = entries(1042);
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    openInsurance(s);
    pressIn(s, "Neu");
    s.check([&] {
        other = std::make_unique<Station>();
        ASSERT_EQ(other->read(), "ready");
        ASSERT_EQ(other->ask("holdlock " + rdd::workspace().area(5).orderFile(1)), "ok");
    });
    s.type("HANSE").key(9);
    s.checkInPause([] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_NE(topText().find("Indexdatei"), std::string::npos) << topText();
    });
    s.pauseKey(27);
    s.check([&] {
        EXPECT_EQ(topTitle(), kTitle1042) << topText();
        EXPECT_EQ(copy().recNo(), 2u);
        EXPECT_EQ(shownIn("VERSKZ"), "HANSE");
        EXPECT_EQ(shownIn("NAME1"), "");
        EXPECT_EQ(other->ask("letgo"), "ok");
    });
    s.key(27).answer(7);  // No: the window is left without storing
    s.check([] { EXPECT_EQ(topTitle().find("Versicherungsanschreiben"), std::string::npos) << topTitle(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    other.reset();
    const std::vector<Entry> after = entries(1042);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].code, before[i].code);
        EXPECT_EQ(after[i].name1, before[i].name1);
    }
}

}  // namespace
}  // namespace zev::e2e
