// The article series editor: its work copy named from the clock, edits that reach `serie` only
// when the editor closes (whichever way), Enter, the article pick into a line, and one editor
// at a time over all workstations.
#include <algorithm>
#include <filesystem>

#include "platform/base/dates.h"
#include "register_family.h"
#include "station.h"

namespace zev::e2e {
namespace {

FamilyMember seriesMember() {
    FamilyMember m;
    m.name = "Series";
    m.caseButton = "Serien";
    m.title = "Eingabe/Änderung von Artikel-Serien"_cp;
    m.searchTitle = "Artikel suchen";
    m.drawingArea = "oASDA";
    m.area = 18;
    m.deleteButton = "Löschen"_cp;
    return m;
}

struct Line {
    double zeile;
    std::string art, b1, b2;
    double vkPr, vkPreu;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.zeile << "|" << l.art << "|" << l.b1 << "|" << l.b2 << "|" << l.vkPr << "|" << l.vkPreu;
}

class SeriesTest : public RegisterFamilyTest {
protected:
    static Line lineOf(rdd::WorkArea& a) {
        auto f = [&a](const char* n) { return a.fieldGet(a.fieldPos(n)); };
        return {f("ZEILE").n(), trimmed(f("ART")), trimmed(f("B1")), trimmed(f("B2")), f("VK_PR").n(), f("VK_PREU").n()};
    }
    // The lines of `serie` in the order of its line-number index; `physical` counts every
    // record, deleted ones included.
    std::vector<Line> serieLines(uint32_t* physical = nullptr) {
        std::vector<Line> lines;
        settings().deleted = true;
        withTable("serie", [&](rdd::WorkArea& a) {
            if (physical) *physical = a.lastRec();
            for (a.goTop(); !a.eof(); a.skip(1)) lines.push_back(lineOf(a));
        });
        // The index orders by line number, equal numbers in record order.
        std::stable_sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) { return x.zeile < y.zeile; });
        return lines;
    }
    static std::vector<std::string> copyFiles() {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (upperName(e.path().filename().string()).rfind("SE8", 0) == 0) found.push_back(e.path().filename());
        return found;
    }
    // An article of the register by number.
    Line article(const std::string& nr) {
        Line l{};
        withTable("art", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (trimmed(a.fieldGet(a.fieldPos("ART_LEI"))) == nr)
                    l = {0, nr, trimmed(a.fieldGet(a.fieldPos("BEZ"))), "", 0, a.fieldGet(a.fieldPos("VK_PREISEU")).n()};
        });
        return l;
    }
    void retype(xbp::ScriptedUser& s, const std::string& text) { s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type(text); }
};

// Every way out writes the copy back, packed, with unnumbered lines first; the copy files go.
TEST_P(SeriesTest, TheCopyIsNamedFromTheClockAndEveryCloseWritesItBack) {
    enum Way { Esc, F10, CloseControl };
    const size_t before = serieLines().size();
    xbp::ScriptedUser s;
    for (Way way : {Esc, F10, CloseControl}) {
        const size_t lines = before + static_cast<size_t>(way);  // one line more after each run
        open(s);
        s.check([this, lines] {
            const long n = static_cast<long>(secondsSinceMidnight() / 10);
            const std::string name = trimmed(vars::get("cSertemp"));
            EXPECT_TRUE(name == "se8" + std::to_string(n) || name == "se8" + std::to_string(n - 1)) << name;
            EXPECT_EQ(trimmed(vars::get("cXsertemp")), "se8X" + name.substr(3));
            EXPECT_TRUE(std::filesystem::exists(name + ".dbf"));
            EXPECT_TRUE(std::filesystem::exists("se8X" + name.substr(3) + ".ntx"));
            EXPECT_EQ(area().lastRec(), lines);
            EXPECT_EQ(xbp::focusPart(), quick(0));
        });
        pressInRegister(s, m().newButton);
        s.check([this] { EXPECT_EQ(xbp::focusPart(), field("ZEILE")); });
        s.click([this] { return field("B1"); });
        retype(s, "Neue Zeile");
        s.key(9);
        pressInRegister(s, m().newButton);
        // Of the unnumbered lines the oldest comes first: the one just named is shown.
        s.check([this] { EXPECT_EQ(lineOf(area()).b1, "Neue Zeile"); });
        pressInRegister(s, m().deleteButton);
        s.answer(xbp::XBPMB_RET_YES);
        s.check([this, lines] {
            EXPECT_EQ(serieLines().size(), lines);  // another reader still sees the old series
            EXPECT_EQ(area().lastRec(), lines + 2);
        });
        switch (way) {
            case Esc: s.key(27); break;
            case F10: s.key(xbp::xbeK_F10); break;
            case CloseControl: s.closeWindow([] { return xbp::modalTop(); }); break;
        }
        s.check([this, lines, way] {
            EXPECT_EQ(xbp::modalTop(), caseWindow()) << way;
            EXPECT_TRUE(copyFiles().empty()) << way;
            EXPECT_FALSE(rdd::workspace().area(18).used());
            EXPECT_FALSE(rdd::workspace().area(8).used());
            uint32_t physical = 0;
            const std::vector<Line> now = serieLines(&physical);
            ASSERT_EQ(now.size(), lines + 1) << way;
            EXPECT_EQ(physical, now.size());  // packed: the deleted line is gone for good
            for (size_t i = 0; i <= static_cast<size_t>(way); ++i) EXPECT_EQ(now[i], (Line{0, "", "", "", 0, 0}));
            EXPECT_EQ(now[static_cast<size_t>(way) + 1].zeile, 1);
        });
    }
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(SeriesTest, EnterRunsAFocusedButtonAndOnlyMovesOnInAQuickSearchField) {
    xbp::ScriptedUser s;
    open(s);
    uint32_t lines = 0;
    s.check([&] { lines = area().lastRec(); });
    s.type("Urne").key(13);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());  // no search
        EXPECT_EQ(xbp::focusPart(), quick(1));
    });
    s.check([this] { xbp::SetAppFocus(button("Neu", registerWindow())); });
    s.key(13);
    s.check([&] {
        EXPECT_EQ(area().lastRec(), lines + 1);  // New ran once
        EXPECT_EQ(xbp::focusPart(), field("ZEILE"));
    });
    s.key(xbp::xbeK_F1);
    s.check([] {
        auto mle = std::dynamic_pointer_cast<xbp::XbpMLE>(xbp::focusPart());
        ASSERT_TRUE(mle);
        EXPECT_NE(mle->editBuffer().find("ARTIKEL-SERIEN"), std::string::npos);
    });
    s.key(27);
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(SeriesTest, ThePickReplacesAppendsIntoAFreeOrNewLineOrIsCancelled) {
    const std::vector<Line> start = serieLines();
    const Line urne = article("1120"), sea = article("2510"), book = article("1520");
    xbp::ScriptedUser s;
    open(s);
    // By description: the first line has an article, Yes replaces it.
    s.click([] { return quick(0); });
    retype(s, "urne");
    pressInRegister(s, "Artikel nach Bezeichnung");
    s.check([this] {
        ASSERT_EQ(topTitle(), "Artikel suchen");
        EXPECT_NE(trimmed(rdd::workspace().area(6).fieldGet(2)).find("urne"), std::string::npos);
    });
    s.key(xbp::xbeK_DOWN).key(13);
    s.check([] { EXPECT_EQ(topTitle(), "Serieneintrag ..."); });
    s.answer(xbp::XBPMB_RET_YES);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());
        EXPECT_TRUE(rdd::workspace().area(6).filterText().empty());
        Line l = lineOf(area());
        EXPECT_EQ(l, (Line{1, urne.art, urne.b1, start[0].b2, start[0].vkPr, urne.vkPreu}));
        EXPECT_EQ(fieldShown("ART"), urne.art);
    });
    // By number, No: no free line, so a new unnumbered line takes it and is shown first.
    s.click([] { return quick(1); });
    retype(s, "2510");
    pressInRegister(s, "Artikel nach Art-Nr.");
    s.key(13);
    s.answer(xbp::XBPMB_RET_NO);
    uint32_t lines = 0;
    s.check([&] {
        lines = area().lastRec();
        EXPECT_EQ(lines, start.size() + 1);
        EXPECT_EQ(lineOf(area()), (Line{0, sea.art, sea.b1, "", 0, sea.vkPreu}));
        EXPECT_EQ(area().recNo(), lines);
    });
    // No again: the unnumbered line is the first free one and takes the article.
    s.click([] { return quick(1); });
    retype(s, "1520");
    pressInRegister(s, "Artikel nach Art-Nr.");
    s.key(13);
    s.answer(xbp::XBPMB_RET_NO);
    s.check([&] {
        EXPECT_EQ(area().lastRec(), lines);
        EXPECT_EQ(lineOf(area()).art, book.art);
    });
    // Cancel writes nothing; Esc in the list writes nothing either.
    s.click([] { return quick(1); });
    retype(s, "1010");
    pressInRegister(s, "Artikel nach Art-Nr.");
    s.key(13);
    s.answer(xbp::XBPMB_RET_CANCEL);
    s.check([&] { EXPECT_EQ(lineOf(area()).art, book.art); });
    pressInRegister(s, "Artikel nach Art-Nr.");
    s.key(27);
    s.check([&] { EXPECT_EQ(lineOf(area()).art, book.art); });
    // A line marked "LEER" takes the article without a question.
    s.check([this] {
        rdd::WorkArea& a = area();
        for (a.goTop(); !a.eof() && trimmed(a.fieldGet(a.fieldPos("ART"))) != "LEER"; a.skip(1)) {
        }
        ASSERT_FALSE(a.eof());
        a.skip(0);
    });
    s.click([] { return quick(1); });
    retype(s, "2510");
    pressInRegister(s, "Artikel nach Art-Nr.");
    s.key(13);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());
        EXPECT_EQ(lineOf(area()), (Line{16, sea.art, sea.b1, "", 0, sea.vkPreu}));
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(serieLines().front().art, book.art);  // written back
}

// A list left on no article (a number behind the last one, a word no article has) writes
// nothing and asks nothing.
TEST_P(SeriesTest, APickLeftOnNoArticleWritesNothing) {
    struct Case {
        std::string button;
        int field;
        std::string typed;
    };
    const std::vector<Case> cases = {{"Artikel nach Art-Nr.", 1, "999999"}, {"Artikel nach Bezeichnung", 0, "Gibtsnicht"}};
    xbp::ScriptedUser s;
    open(s);
    Line before{};
    uint32_t lines = 0;
    s.check([&] {
        before = lineOf(area());
        lines = area().lastRec();
    });
    for (const Case& c : cases) {
        s.click([i = c.field] { return quick(i); });
        retype(s, c.typed);
        pressInRegister(s, c.button);
        s.check([] {
            ASSERT_EQ(topTitle(), "Artikel suchen");
            EXPECT_TRUE(rdd::workspace().area(6).eof());
        });
        s.key(13);
        s.check([&, c] {
            EXPECT_EQ(xbp::modalTop(), registerWindow()) << c.button << ": " << topTitle();
            EXPECT_EQ(lineOf(area()), before) << c.button;
            EXPECT_EQ(area().lastRec(), lines);
        });
    }
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// An empty series has no current line: the pick adds one and fills it.
TEST_P(SeriesTest, APickIntoAnEmptySeriesAddsALine) {
    withTable("serie", [](rdd::WorkArea& a) { a.zap(); });
    const Line sea = article("2510");
    xbp::ScriptedUser s;
    open(s);
    s.click([] { return quick(1); });
    retype(s, "2510");
    pressInRegister(s, "Artikel nach Art-Nr.");
    s.key(13);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topTitle();
        EXPECT_EQ(area().lastRec(), 1u);
        EXPECT_EQ(lineOf(area()), sea);
        EXPECT_EQ(fieldShown("ART"), sea.art);
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(serieLines(), std::vector<Line>{sea});
}

// Copies of other editors (table or index, in any letter case) are passed over: the name is
// counted on from the clock and their files stay as they are.
// The form shows the line chosen in the list with a click or the wheel; a price typed into
// the form and left by turning the wheel stays with its line, and the list shows it.
TEST_P(SeriesTest, TheFormFollowsTheListAndTheListShowsWhatIsStored) {
    xbp::ScriptedUser s;
    open(s);
    auto list = [] { return searchBrowse(); };
    auto showsListRow = [this, list](int row) {
        EXPECT_EQ(list()->rowPos(), row);
        EXPECT_EQ(area().recNo(), static_cast<uint32_t>(list()->rowPhyPos(row)));
        EXPECT_EQ(fieldShown("B1"), current("B1"));
        EXPECT_EQ(fieldShown("B1"), listed(list(), 3, area().recNo()));
    };
    clickRow(s, list, 3);
    s.check([showsListRow] { showsListRow(3); });
    wheel(s, list, -2);
    s.check([showsListRow] { showsListRow(5); });
    uint32_t typedInto = 0;
    s.check([&] {
        typedInto = area().recNo();
        xbp::SetAppFocus(field("VK_PREU"));
    });
    retype(s, "2");
    wheel(s, list, 1);
    s.check([&, showsListRow] {
        showsListRow(4);
        const uint32_t shown = area().recNo();
        area().goTo(typedInto);
        EXPECT_DOUBLE_EQ(area().fieldGet(area().fieldPos("VK_PREU")).n(), 2.0);
        area().goTo(shown);
        EXPECT_EQ(listed(list(), 4, typedInto), "2.00");
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(SeriesTest, TheCopyNameIsCountedPastTheNamesInUse) {
    namespace fs = std::filesystem;
    long n = 0;
    uintmax_t size = 0;
    std::vector<std::string> others;
    xbp::ScriptedUser s;
    s.check([&] {  // after the start-up's clean-up
        n = static_cast<long>(secondsSinceMidnight() / 10);
        others = {"se8" + std::to_string(n) + ".dbf", "SE8X" + std::to_string(n + 1) + ".NTX",
                  "SE8" + std::to_string(n + 2) + ".DBF"};
        for (const std::string& f : others) fs::copy_file("art.dbf", f);
        size = fs::file_size("art.dbf");
    });
    open(s);
    s.check([&] {
        EXPECT_EQ(trimmed(vars::get("cSertemp")), "se8" + std::to_string(n + 3));
        EXPECT_EQ(trimmed(vars::get("cXsertemp")), "se8X" + std::to_string(n + 3));
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    for (const std::string& f : others) {
        EXPECT_TRUE(fs::exists(f)) << f;
        EXPECT_EQ(fs::file_size(f), size) << f;
    }
}

class SeriesStationTest : public SeriesTest {
protected:
    void SetUp() override {
        SeriesTest::SetUp();
        setSetting("LOC_OR_NET", Value("N"));
    }
    std::unique_ptr<Station> station_;
};

// While another workstation edits the series, the editor waits at a message: OK tries again,
// Esc gives up without a copy.
TEST_P(SeriesStationTest, ASecondEditorWaitsWhileAnotherWorkstationHoldsACopy) {
    xbp::ScriptedUser s;
    s.check([this] {
        std::filesystem::copy_file("serie.dbf", "se8123.dbf");  // after the start-up's clean-up
        station_ = std::make_unique<Station>();
        ASSERT_EQ(station_->read(), "ready");
        ASSERT_EQ(station_->ask("hold se8123"), "ok");
    });
    press(s, m().caseButton);
    s.check([] {
        EXPECT_EQ(topTitle(), "A C H T U N G !");
        EXPECT_NE(topText().find("Serie wird schon bearbeitet!"), std::string::npos) << topText();
    });
    s.key(27);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(copyFiles(), std::vector<std::string>{"se8123.dbf"});
    });
    press(s, m().caseButton);
    s.key(13);  // OK: still held, asked again
    s.check([this] {
        EXPECT_EQ(topTitle(), "A C H T U N G !");
        EXPECT_EQ(station_->ask("release"), "ok");
    });
    s.key(13);
    s.check([this] { EXPECT_TRUE(registerWindow()); });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// Another workstation reads the series while the editor runs: the old lines until the editor
// closes, then the new ones.
TEST_P(SeriesStationTest, AnotherWorkstationReadsTheOldSeriesUntilTheEditorCloses) {
    const size_t before = serieLines().size();
    const std::string oldCount = "ok " + std::to_string(before), newCount = "ok " + std::to_string(before + 1);
    xbp::ScriptedUser s;
    open(s);
    pressInRegister(s, m().newButton);
    s.check([&] {
        EXPECT_EQ(area().lastRec(), before + 1);
        station_ = std::make_unique<Station>();
        ASSERT_EQ(station_->read(), "ready");
        EXPECT_EQ(station_->ask("count serie"), oldCount);
    });
    s.key(xbp::xbeK_F10);
    s.check([&] { EXPECT_EQ(station_->ask("count serie"), newCount); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
}

INSTANTIATE_TEST_SUITE_P(Series, SeriesTest, ::testing::Values(seriesMember()),
                         [](const auto& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(Series, SeriesStationTest, ::testing::Values(seriesMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace zev::e2e
