// The appointments register: its own table in work area 9, in date order, the date search
// on that order, the text search from "Text:" alone, New and F1.
#include "register_family.h"

#include "platform/base/dates.h"

namespace zev::e2e {
namespace {

class AppointmentsTest : public RegisterFamilyTest {};

FamilyMember appointmentMember() {
    FamilyMember m;
    m.name = "Appointments";
    m.caseButton = "Termine";
    m.title = "Eingabe/Änderung von Terminen"_cp;
    m.searchTitle = "Termine suchen";
    m.drawingArea = "oTEDA";
    m.area = 9;
    m.table = "term";
    m.textField = "TX";
    m.deleteButton = "Löschen"_cp;
    return m;
}

std::string dateText(rdd::WorkArea& a) {
    Value d = a.fieldGet(a.fieldPos("DATUM"));
    return dtoc(d.isDate() ? d.d() : 0);
}

void retype(xbp::ScriptedUser& s, const std::string& text) { s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type(text); }

TEST_P(AppointmentsTest, OpensItsTableOnlyWhileItRunsAndListsInDateOrder) {
    xbp::ScriptedUser s;
    s.check([] { EXPECT_FALSE(rdd::workspace().area(9).used()); });
    open(s);
    s.check([this] {
        ASSERT_TRUE(area().used());
        EXPECT_EQ(upperName(area().orderKey(1)), "DTOS(DATUM)");
        EXPECT_EQ(xbp::focusPart(), quick(0));
    });
    s.key(xbp::xbeK_F1);  // the insurers' operating notes
    s.check([] {
        auto mle = std::dynamic_pointer_cast<xbp::XbpMLE>(xbp::focusPart());
        ASSERT_TRUE(mle);
        EXPECT_NE(mle->editBuffer().find("ADRESSEN, TERMINE"), std::string::npos);
    });
    s.key(27);
    s.click([] { return quick(1); });
    retype(s, "");
    s.key(13);  // an empty date: the first appointment of the order
    s.check([this] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        std::vector<std::string> texts;
        rdd::WorkArea& a = area();
        const uint32_t rec = a.recNo();
        a.goTop();
        EXPECT_EQ(rec, a.recNo());
        for (; !a.eof() && texts.size() < 5; a.skip(1)) texts.push_back(dateText(a));
        a.goTo(rec);
        EXPECT_EQ(texts, (std::vector<std::string>{"30.11.2026", "01.12.2026", "02.12.2026", "03.12.2026", "04.12.2026"}));
    });
    s.key(27);
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_FALSE(rdd::workspace().area(9).used()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// The date search lands on the date or, missing, on the next later date.
TEST_P(AppointmentsTest, DateSearchLandsOnTheDateOrTheNextLaterDate) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"15122026", "15.12.2026"},  // there
        {"16122026", "17.12.2026"},  // missing: the next date
        {"09012027", "11.01.2027"},  // past the turn of the year
    };
    xbp::ScriptedUser s;
    open(s);
    for (const auto& [typed, lands] : cases) {
        s.click([] { return quick(1); });
        retype(s, typed);
        s.key(13);
        s.check([this, lands] {
            ASSERT_EQ(topTitle(), m().searchTitle);
            EXPECT_EQ(dateText(area()), lands);
        });
        s.key(13);
        s.check([this, lands] { EXPECT_EQ(dateText(area()), lands); });
    }
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(AppointmentsTest, TextSearchTakesTheTextFieldAloneAndABlankWhenEmpty) {
    xbp::ScriptedUser s;
    open(s);
    int withWord = 0, withBlank = 0;
    s.check([&] {
        withWord = containing("TX", "Kapelle");
        withBlank = containing("TX", " ");
        ASSERT_GT(withWord, 0);
    });
    s.type("Kapelle").key(13);
    s.check([&] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        int n = 0;
        rdd::WorkArea& a = area();
        const uint32_t rec = a.recNo();
        for (a.goTop(); !a.eof(); a.skip(1)) ++n;
        a.goTo(rec);
        EXPECT_EQ(n, withWord);
    });
    s.key(27);
    s.click([] { return quick(0); });
    retype(s, "");
    s.key(13);  // empty: not the shown appointment's text, a blank
    s.check([&] {
        int n = 0;
        rdd::WorkArea& a = area();
        const uint32_t rec = a.recNo();
        for (a.goTop(); !a.eof(); a.skip(1)) ++n;
        a.goTo(rec);
        EXPECT_EQ(n, withBlank);
    });
    s.key(27);
    s.click([] { return quick(0); });
    retype(s, std::string(25, 'x'));  // "Text:" takes 20 characters
    s.check([] {
        auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(quick(0));
        ASSERT_TRUE(sle);
        EXPECT_EQ(sle->editBuffer(), std::string(20, 'x'));
        EXPECT_EQ(std::dynamic_pointer_cast<xbp::XbpSLE>(quick(1))->bufferLength(), 10);
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(AppointmentsTest, NewShowsAnEmptyDateAtTheTopWithTheFocusInIt) {
    xbp::ScriptedUser s;
    open(s);
    pressInRegister(s, m().newButton);
    s.check([this] {
        rdd::WorkArea& a = area();
        EXPECT_EQ(a.recNo(), a.lastRec());
        Value d = a.fieldGet(a.fieldPos("DATUM"));
        EXPECT_TRUE(d.isDate() && d.d() == 0);
        const uint32_t rec = a.recNo();
        a.notifier().suspend();
        a.goTop();
        EXPECT_EQ(a.recNo(), rec);
        a.goTo(rec);
        a.notifier().resume();
        EXPECT_EQ(xbp::focusPart(), field("DATUM"));
    });
    s.type("24122026").key(9);
    s.check([this] { EXPECT_EQ(dateText(area()), "24.12.2026"); });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// With no appointment at all there is no current record: Delete asks nothing, New adds the
// first appointment.
TEST_P(AppointmentsTest, AnEmptyTableDeletesNothingAndNewAddsTheFirst) {
    withTable("term", [](rdd::WorkArea& a) { a.zap(); });
    xbp::ScriptedUser s;
    open(s);
    pressInRegister(s, m().deleteButton);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topTitle();
        EXPECT_EQ(area().lastRec(), 0u);
    });
    pressInRegister(s, m().newButton);
    s.type("01032027").key(9);
    s.check([this] {
        EXPECT_EQ(area().lastRec(), 1u);
        EXPECT_EQ(dateText(area()), "01.03.2027");
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Appointments, AppointmentsTest, ::testing::Values(appointmentMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace zev::e2e
