// The insurance screens as a user sees them, on 800 x 600 and on 1024 x 768: no part sticks
// out of the part that holds it (a cut group box hides its caption and the top row of
// buttons), and every list column is as wide as its heading and the texts it shows (column
// widths of mask rows are design pixels, not characters, and grow with the desktop as the
// fonts do).
#include "insurance_fixture.h"
#include "layout_faults.h"

namespace zev::e2e {
namespace {

using layout::faultsOf;

class Layout : public InsuranceTest, public ::testing::WithParamInterface<int> {
protected:
    void onDesktop(xbp::ScriptedUser& s) { layout::onDesktop(s, GetParam()); }
    static void nothingCut(xbp::ScriptedUser& s, const std::string& title) {
        s.check([title] {
            EXPECT_NE(topTitle().find(title), std::string::npos) << topTitle();
            EXPECT_EQ(faultsOf(xbp::modalTop()), "");
        });
    }
};

TEST_P(Layout, TheInsuranceScreenAndItsInsurerList) {
    addEntries(1042, {{"2", "SKTOL", 1234567.89}});
    xbp::ScriptedUser s;
    onDesktop(s);
    openInsurance(s);
    nothingCut(s, "Versicherungsanschreiben zu Auftrag");
    s.check([] {  // an empty row: the name part alone is searched
        copy().goTo(3);
        copy().skip(0);
    });
    typeInto(s, "NAME1", "e", 13);
    nothingCut(s, "Versicherungsadresse suchen");
    s.key(27);
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(Layout, TheInsurerRegisterAndItsSearchList) {
    xbp::ScriptedUser s;
    onDesktop(s);
    press(s, "Versicherer");
    nothingCut(s, "Eingabe/Änderung von Versicherungs-Adressen"_cp);
    s.click([] { return xbp::partOf(vars::get("oSle0")); });
    s.key(13);  // in the empty name field: the list of nearly all insurers
    nothingCut(s, "Versicherungsadresse suchen");
    s.key(27);
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Insurance, Layout, ::testing::Values(800, 1024),
                         [](const auto& i) { return "Width" + std::to_string(i.param); });

}  // namespace
}  // namespace zev::e2e
