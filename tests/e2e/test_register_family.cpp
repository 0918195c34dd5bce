// The register-screen family's cases, instantiated here for the article register (the family's
// reference member); other members instantiate the same cases with their values.
#include "register_family.h"

#include "platform/rt/tone.h"

namespace zev::e2e {

FamilyMember articleMember() {
    FamilyMember m;
    m.name = "Articles";
    m.caseButton = "Artikel";
    m.title = "Eingabe/Änderung von Artikeln/Leistungen"_cp;
    m.searchTitle = "Artikel suchen";
    m.drawingArea = "oALDA";
    m.area = 6;
    m.table = "art";
    m.keyField = "ART_LEI";
    m.keyWidth = 6;
    m.textField = "BEZ";
    m.setsOrder1 = true;
    m.emptyTextUsesShownRecord = true;
    m.helpLine = "BEDIENUNGSHINWEISE - ARTIKEL- UND LEISTUNGSVERZEICHNIS";
    m.deleteButton = "Löschen"_cp;
    m.word = "Tolde";
    m.wordMatches = 6;
    m.wordOtherCase = "tolde";
    m.prefix = "12";
    m.prefixLands = "1210";
    m.between = "1999";
    m.betweenLands = "2010";
    m.otherKey = "1020";
    return m;
}

namespace {

// The records passing the active filter of the area, the pointer kept.
int passing(rdd::WorkArea& a) {
    const uint32_t rec = a.recNo();
    a.notifier().suspend();
    int n = 0;
    for (a.goTop(); !a.eof(); a.skip(1)) ++n;
    a.goTo(rec);
    a.notifier().resume();
    return n;
}

uint32_t firstInOrder(rdd::WorkArea& a) {
    const uint32_t rec = a.recNo();
    a.notifier().suspend();
    a.goTop();
    const uint32_t first = a.recNo();
    a.goTo(rec);
    a.notifier().resume();
    return first;
}

// Replaces the whole text of the focused entry field.
void retype(xbp::ScriptedUser& s, const std::string& text) { s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type(text); }

}  // namespace

TEST_P(RegisterFamilyTest, OpensInTheFirstQuickSearchFieldShowsHelpAndClosesWithoutAQuestion) {
    xbp::ScriptedUser s;
    open(s);
    s.check([this] {
        EXPECT_EQ(topTitle(), m().title);
        EXPECT_EQ(xbp::focusPart(), quick(0));
        EXPECT_EQ(rdd::workspace().currentArea(), m().area);
        if (m().setsOrder1) {
            EXPECT_EQ(area().order(), 1);
        }
        EXPECT_EQ(fieldShown(m().keyField), current(m().keyField));
    });
    s.key(xbp::xbeK_F1);
    s.check([this] {
        EXPECT_EQ(topTitle(), "Bedienungshinweise");
        auto mle = std::dynamic_pointer_cast<xbp::XbpMLE>(xbp::focusPart());
        ASSERT_TRUE(mle);
        EXPECT_NE(mle->editBuffer().find(m().helpLine), std::string::npos);
    });
    s.key(27);
    s.check([this] { EXPECT_EQ(xbp::modalTop(), registerWindow()); });
    s.key(27);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(rdd::workspace().currentArea(), 1);
    });
    open(s);
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(RegisterFamilyTest, TextSearchListsTheRecordsContainingTheWordWithItsCase) {
    xbp::ScriptedUser s;
    open(s);
    uint32_t before = 0;
    s.check([&] { before = area().recNo(); });
    s.type(m().word).key(13);  // Enter presses button 9
    s.check([this] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        EXPECT_EQ(passing(area()), m().wordMatches);
        EXPECT_NE(currentRaw(m().textField).find(m().word), std::string::npos);
        EXPECT_EQ(area().recNo(), firstInOrder(area()));  // the first of them in key order
    });
    s.key(xbp::xbeK_DOWN).key(27);  // Esc: back to the record shown before
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());
        EXPECT_EQ(area().recNo(), before);
        EXPECT_TRUE(area().filterText().empty());
        EXPECT_EQ(fieldShown(m().keyField), current(m().keyField));
    });
    s.click([] { return quick(0); });
    retype(s, m().wordOtherCase + std::string(10, ' '));
    s.key(13);
    s.check([this] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        EXPECT_EQ(passing(area()), 0);
    });
    s.key(13);  // Enter on the empty list leaves the table at its end
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());
        EXPECT_TRUE(area().eof());
        EXPECT_EQ(fieldShown(m().keyField), "");
    });
    // The next search lists its records from the first again.
    s.click([] { return quick(0); });
    retype(s, m().word);
    s.key(13);
    s.check([this] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        EXPECT_EQ(passing(area()), m().wordMatches);
        EXPECT_EQ(area().recNo(), firstInOrder(area()));
    });
    s.key(27);
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(RegisterFamilyTest, AnEmptyTextFieldSearchesTheShownRecordOrABlank) {
    xbp::ScriptedUser s;
    open(s);
    pressInRegister(s, m().nextButton);
    int expected = 0;
    s.check([&] {
        const std::string shown = current(m().textField);
        expected = containing(m().textField, m().emptyTextUsesShownRecord && !shown.empty() ? shown : " ");
        ASSERT_GT(expected, 0);
    });
    s.click([] { return quick(0); });
    s.key(13);
    s.check([&] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        EXPECT_EQ(passing(area()), expected);
    });
    s.key(27);
    s.click([] { return quick(0); });
    retype(s, "Abcdefghijklmno");  // the field takes 10 characters
    s.check([] {
        auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(quick(0));
        ASSERT_TRUE(sle);
        EXPECT_EQ(sle->editBuffer(), "Abcdefghij");
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(RegisterFamilyTest, KeySearchSeeksSoftlyWithoutFilterAndFallsBackToTheShownKey) {
    xbp::ScriptedUser s;
    open(s);
    s.click([] { return quick(1); });
    retype(s, m().prefix);
    s.key(13);  // Enter presses button 8
    s.check([this] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        EXPECT_EQ(current(m().keyField), m().prefixLands);
        EXPECT_TRUE(area().filterText().empty());
        EXPECT_EQ(passing(area()), static_cast<int>(area().lastRec()));  // every record can be reached
    });
    s.key(13);
    s.check([this] { EXPECT_EQ(fieldShown(m().keyField), m().prefixLands); });
    s.click([] { return quick(1); });
    retype(s, m().between);
    s.key(13);
    s.check([this] { EXPECT_EQ(current(m().keyField), m().betweenLands); });
    s.key(13);
    pressInRegister(s, m().nextButton);
    std::string shown;
    s.check([&] { shown = current(m().keyField); });
    s.click([] { return quick(1); });
    retype(s, std::string(10, ' '));
    s.key(13);  // empty: the shown key
    s.check([&] {
        ASSERT_EQ(topTitle(), m().searchTitle);
        EXPECT_EQ(current(m().keyField), shown);
    });
    s.key(27);
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// Every way out of the search window: Esc returns to the record shown before, the others keep
// the record chosen in the list.
TEST_P(RegisterFamilyTest, EscReturnsTheOtherWaysOutKeepTheChosenRecord) {
    enum Way { Enter, F10, DoubleClick, CloseControl, Esc };
    xbp::ScriptedUser s;
    open(s);
    uint32_t before = 0, chosen = 0;
    for (Way way : {Enter, F10, DoubleClick, CloseControl, Esc}) {
        pressInRegister(s, m().firstButton);
        s.check([&] { before = area().recNo(); });
        s.click([] { return quick(1); });
        retype(s, m().prefix + std::string(6, ' '));
        s.key(13);
        s.key(xbp::xbeK_DOWN);
        s.check([&] {
            ASSERT_EQ(topTitle(), m().searchTitle);
            chosen = area().recNo();
        });
        switch (way) {
            case Enter: s.key(13); break;
            case F10: s.key(xbp::xbeK_F10); break;
            case DoubleClick: s.doubleClick([] { return xbp::XbpPtr(searchBrowse()->getColumn(1)->dataArea()); }); break;
            case CloseControl: s.closeWindow([] { return xbp::modalTop(); }); break;
            case Esc: s.key(27); break;
        }
        s.check([&, way] {
            EXPECT_EQ(xbp::modalTop(), registerWindow()) << way << topTitle() << topText();
            if (way == Esc) EXPECT_EQ(area().recNo(), before);
            else if (way == DoubleClick) EXPECT_NE(area().recNo(), before);
            else EXPECT_EQ(area().recNo(), chosen) << way;
            EXPECT_EQ(fieldShown(m().keyField), current(m().keyField)) << way;
            EXPECT_TRUE(area().filterText().empty());
        });
    }
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(RegisterFamilyTest, NewShowsABlankRecordAtTheTopWithTheFocusInTheKey) {
    xbp::ScriptedUser s;
    open(s);
    uint32_t records = 0, firstNew = 0;
    s.check([&] { records = area().lastRec(); });
    pressInRegister(s, m().newButton);
    s.check([&] {
        EXPECT_EQ(area().lastRec(), records + 1);
        firstNew = area().recNo();
        EXPECT_EQ(firstNew, records + 1);
        EXPECT_EQ(current(m().keyField), "");
        EXPECT_EQ(area().recNo(), firstInOrder(area()));
        EXPECT_EQ(xbp::focusPart(), field(m().keyField));
    });
    s.key(9);  // an empty key passes
    s.check([this] { EXPECT_NE(xbp::focusPart(), field(m().keyField)); });
    pressInRegister(s, m().newButton);
    s.check([&] {
        EXPECT_EQ(area().lastRec(), records + 2);
        EXPECT_EQ(area().recNo(), firstNew);  // equal keys come in record order
        EXPECT_EQ(xbp::focusPart(), field(m().keyField));
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(RegisterFamilyTest, DeleteAsksThenShowsThePreviousOrTheNewFirstRecord) {
    xbp::ScriptedUser s;
    open(s);
    std::vector<uint32_t> order;
    pressInRegister(s, m().firstButton);
    s.check([&] {
        rdd::WorkArea& a = area();
        a.notifier().suspend();
        for (a.goTop(); !a.eof() && order.size() < 4; a.skip(1)) order.push_back(a.recNo());
        a.goTop();
        a.notifier().resume();
    });
    pressInRegister(s, m().deleteButton);
    s.check([] { EXPECT_EQ(topTitle(), "Datensatz löschen"_cp); });
    s.answer(xbp::XBPMB_RET_NO);
    s.check([&] { EXPECT_EQ(area().recNo(), order[0]); });
    pressInRegister(s, m().deleteButton);
    s.answer(xbp::XBPMB_RET_YES);
    s.check([&] {
        EXPECT_EQ(area().recNo(), order[1]);  // the new first record
        EXPECT_EQ(fieldShown(m().keyField), current(m().keyField));
    });
    pressInRegister(s, m().nextButton);
    pressInRegister(s, m().nextButton);
    s.check([&] { EXPECT_EQ(area().recNo(), order[3]); });
    pressInRegister(s, m().deleteButton);
    s.answer(xbp::XBPMB_RET_YES);
    s.check([&] { EXPECT_EQ(area().recNo(), order[2]); });  // the one before
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// A search that found nothing leaves no current record: Delete then asks nothing and waits
// for no lock.
TEST_P(RegisterFamilyTest, DeleteWithoutACurrentRecordDoesNothing) {
    xbp::ScriptedUser s;
    open(s);
    s.type(m().wordOtherCase).key(13);
    s.key(13);
    uint32_t records = 0;
    s.check([&] {
        ASSERT_TRUE(area().eof());
        records = area().lastRec();
    });
    pressInRegister(s, m().deleteButton);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topTitle();
        EXPECT_TRUE(area().eof());
        EXPECT_EQ(area().lastRec(), records);
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    int deleted = 0;
    settings().deleted = false;
    withTable(m().table, [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1)) deleted += a.deleted() ? 1 : 0;
    });
    EXPECT_EQ(deleted, 0);
}

TEST_P(RegisterFamilyTest, ATakenKeyIsRefusedOnLeavingAndRestoredAtTheWriteBack) {
    xbp::ScriptedUser s;
    open(s);
    pressInRegister(s, m().firstButton);
    uint32_t rec = 0;
    std::string key;
    s.check([&] {
        rec = area().recNo();
        key = current(m().keyField);
        toneLog().clear();
    });
    s.click([this] { return field(m().keyField); });
    retype(s, m().otherKey + std::string(m().keyWidth, ' '));
    s.key(9);
    s.check([this] {
        EXPECT_EQ(xbp::focusPart(), field(m().keyField));  // the focus stays
        ASSERT_FALSE(toneLog().empty());
        EXPECT_EQ(toneLog().back().frequency, 1000);
    });
    pressInRegister(s, m().nextButton);  // the window writes its changed fields first
    s.check([&] {
        rdd::WorkArea& a = area();
        const uint32_t now = a.recNo();
        a.notifier().suspend();
        a.goTo(rec);
        EXPECT_EQ(current(m().keyField), key);
        a.goTo(now);
        a.notifier().resume();
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(RegisterFamilyTest, KeysAreStoredLeftAlignedAndSeveralMayBeEmpty) {
    xbp::ScriptedUser s;
    open(s);
    const std::string three = m().prefix + "X";
    pressInRegister(s, m().newButton);
    s.type(three).key(9);
    s.check([&] {
        EXPECT_EQ(currentRaw(m().keyField), three + std::string(m().keyWidth - three.size(), ' '));
        toneLog().clear();
    });
    pressInRegister(s, m().newButton);
    pressInRegister(s, m().newButton);  // two empty keys side by side
    s.check([&] { EXPECT_EQ(current(m().keyField), ""); });
    s.type(" " + m().prefix).key(9);  // a leading blank makes another key
    s.check([&] {
        EXPECT_EQ(currentRaw(m().keyField), " " + m().prefix + std::string(m().keyWidth - 1 - m().prefix.size(), ' '));
        EXPECT_TRUE(toneLog().empty());
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Articles, RegisterFamilyTest, ::testing::Values(articleMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace zev::e2e
