// The insurance screen under the KALDREX installation, on two workstations, its help text,
// a mask that lacks what the screen needs, and a call for an order the case window does not
// show.
#include <memory>

#include "insurance_fixture.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"
#include "station.h"

namespace zev::e2e {
namespace {

using More = InsuranceTest;

TEST_F(More, KaldrexKeepsTheOtherCurrencyAtRemovalAndSaving) {
    const std::string app = macro::appName();
    macro::setAppName("kaldrex");
    addEntries(1042, {{"2", "SKTOL", 500.0}});
    const double twinSum = caseField(1042, "VERS_SUM").n(), twinTotal = caseField(1042, "TOTAL").n();
    xbp::ScriptedUser s;
    openInsurance(s);
    removeRow(s, 2);
    s.check([] {
        EXPECT_EQ(copy().fieldGet(copy().fieldPos("BEZ_BETREU")).n(), 0.0);
        EXPECT_NEAR(copy().fieldGet(copy().fieldPos("BEZ_BETRAG")).n(), 977.92, 0.001);  // the twin stays
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    runProgram(s);
    macro::setAppName(app);
    EXPECT_EQ(entries(1042).size(), 1u);
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 0.0);
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUM").n(), twinSum);
    EXPECT_DOUBLE_EQ(caseField(1042, "TOTAL").n(), twinTotal);
    EXPECT_DOUBLE_EQ(caseField(1042, "TOTALEU").n(), caseField(1042, "RECHSUMEU").n());
}

class TwoStations : public InsuranceTest {
protected:
    void SetUp() override {
        InsuranceTest::SetUp();
        setSetting("LOC_OR_NET", Value("N"));
    }
    static void lockMessage(xbp::ScriptedUser& s) {
        s.check([] {
            EXPECT_EQ(topTitle(), "A C H T U N G !");
            EXPECT_NE(topText().find("Versicherung wird schon bearbeitet!"), std::string::npos) << topText();
        });
    }
    std::unique_ptr<Station> station_;
};

TEST_F(TwoStations, ACopyOpenElsewhereHoldsTheScreenUntilEscALeftoverIsTakenOverAtOnce) {
    xbp::ScriptedUser s;
    s.check([this] {
        // A work copy of order 1042, made after the start (which erases leftovers) and held
        // open at the other workstation.
        rdd::workspace().area(2).copyStructure("v_1042.dbf");
        station_ = std::make_unique<Station>();
        ASSERT_EQ(station_->read(), "ready");
        ASSERT_EQ(station_->ask("hold v_1042"), "ok");
    });
    openInsurance(s);
    lockMessage(s);
    s.key(13);  // try again: the copy is still open at the other workstation
    lockMessage(s);
    s.key(27);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_TRUE(workCopyExists());
        EXPECT_FALSE(rdd::workspace().area(12).used());
        EXPECT_EQ(station_->ask("release"), "ok");  // the other workstation crashed, say
    });
    openInsurance(s);  // the leftover nobody holds is erased without a word
    s.check([] { EXPECT_EQ(topTitle(), kTitle1042) << topText(); });
    s.key(27).answer(7);
    s.check([this] { EXPECT_FALSE(workCopyExists()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
}

TEST_F(More, F1ShowsTheOperatingNotes) {
    xbp::ScriptedUser s;
    openInsurance(s);
    s.key(xbp::xbeK_F1);
    s.check([] {
        EXPECT_EQ(topTitle(), "Bedienungshinweise");
        auto mle = [] {
            std::function<xbp::XbpPtr(const xbp::XbpPtr&)> find = [&](const xbp::XbpPtr& p) -> xbp::XbpPtr {
                for (const auto& c : p->childList()) {
                    if (c->isDerivedFrom("XbpMLE")) return c;
                    if (auto f = find(c)) return f;
                }
                return nullptr;
            };
            return find(xbp::modalTop());
        }();
        ASSERT_TRUE(mle);
        const std::string text = mle->send("editBuffer").str();
        EXPECT_NE(text.find("Suche Kennz."), std::string::npos);
        EXPECT_NE(text.find("Alt+G"), std::string::npos);
    });
    s.key(27);
    s.check([] { EXPECT_EQ(topTitle(), kTitle1042); });
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
}

// A mask that lacks what the screen needs is named with what it lacks, and nothing else
// happens: no work copy, the case window stays. The rows a form builds lie above its first
// row number: rows at 300 belong neither to the screen (0-299) nor to the insurer list
// (300-399).
struct MaskBreak {
    const char* name;
    std::function<bool(const std::string& type, double pos, const std::string& field)> removed;
    const char* lacks;
    double movedTo = -1;  // the rows found are moved to this row number instead of removed
    friend void PrintTo(const MaskBreak& m, std::ostream* os) { *os << m.name; }
};

class BrokenMask : public InsuranceTest, public ::testing::WithParamInterface<MaskBreak> {};

TEST_P(BrokenMask, IsNamedWithWhatItLacksAndNothingHappens) {
    const MaskBreak& c = GetParam();
    E2eTest::withTable("s_vv", [&c](rdd::WorkArea& a) {
        auto text = [&a](const char* f) { return trim(a.fieldGet(a.fieldPos(f)).str()); };
        for (a.goTop(); !a.eof(); a.skip(1)) {
            if (!c.removed(text("FIELD_TYPE"), a.fieldGet(a.fieldPos("FIELD_POS")).n(), text("FIELD_NAME")))
                continue;
            if (c.movedTo < 0) a.deleteRecord();
            else a.fieldPut(a.fieldPos("FIELD_POS"), Value(c.movedTo));
        }
    });
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([this, &c] {
        EXPECT_NE(topText().find("Die Maske s_vv ist unvollständig: "_cp + cp850(c.lacks) + "."), std::string::npos)
            << topText();
        EXPECT_FALSE(workCopyExists());
    });
    s.answer(xbp::XBPMB_RET_OK);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(workCopyExists());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(
    Insurance, BrokenMask,
    ::testing::Values(
        MaskBreak{"Buttons", [](const std::string& t, double pos, const std::string&) { return t == "P" && pos > 140; },
                  "weniger als neun Schaltflächen"},
        MaskBreak{"CodeField",
                  [](const std::string& t, double, const std::string& f) { return t == "C" && f == "VERSKZ"; },
                  "kein Eingabefeld für VERSKZ"},
        MaskBreak{"NameField",
                  [](const std::string& t, double, const std::string& f) { return t == "C" && f == "NAME1"; },
                  "kein Eingabefeld für NAME1"},
        MaskBreak{"PaidAmount",
                  [](const std::string& t, double, const std::string& f) { return t == "N" && f == "&b_b_g"; },
                  "kein Eingabefeld für den Zahlbetrag"},
        MaskBreak{"ButtonsAtRow300",
                  [](const std::string& t, double pos, const std::string&) { return t == "P" && pos > 140; },
                  "weniger als neun Schaltflächen", 300},
        MaskBreak{"InsurerList", [](const std::string&, double pos, const std::string&) { return pos > 300; },
                  "keine Liste in den Zeilen 301-399"},
        MaskBreak{"InsurerListAtRow300",
                  [](const std::string& t, double pos, const std::string&) { return t == "B" && pos > 300; },
                  "die Liste steht in Zeile 300, die Suchliste wird aus den Zeilen 301-399 gebaut", 300}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(More, AnOrderOtherThanTheCaseShownOpensNoWindow) {
    xbp::ScriptedUser s;
    s.check([] {
        Functions::call("VersEingabe", {Value("  1001"), vars::get("oBEDA")});
        EXPECT_EQ(xbp::modalTop(), caseWindow());
    });
    s.check([this] { EXPECT_FALSE(workCopyExists("v_1001.dbf")); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

}  // namespace
}  // namespace zev::e2e
