// The article register on a mask that lacks what the screen needs (rows taken out of s_art):
// the user gets a message naming the mask and what is missing, and nothing else happens.
#include <set>

#include "e2e_fixture.h"

namespace zev::e2e {
namespace {

struct MaskCase {
    std::string name;
    std::set<int> rowsRemoved;  // FIELD_POS of the rows taken out of s_art
    std::string action;         // "enter0": text + Enter in "Bezeichn.:", "enter1": in "Art-Nr:",
                                // else the caption of the button pressed
    std::string missing;        // the end of the message (cp850)
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class IncompleteMaskTest : public E2eTest, public ::testing::WithParamInterface<MaskCase> {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        settings().deleted = true;
        withTable("s_art", [](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (GetParam().rowsRemoved.count(static_cast<int>(a.fieldGet(a.fieldPos("FIELD_POS")).n())))
                    a.deleteRecord();
            a.pack();
        });
    }
    static std::shared_ptr<masks::OVDialog> registerWindow() {
        xbp::XbpPtr da = xbp::partOf(vars::get("oALDA"));
        return da ? std::dynamic_pointer_cast<masks::OVDialog>(xbp::partOf(da->cargo)) : nullptr;
    }
    static rdd::WorkArea& articles() { return rdd::workspace().area(6); }
};

TEST_P(IncompleteMaskTest, TheMessageNamesTheMaskAndNothingElseHappens) {
    const MaskCase& c = GetParam();
    xbp::ScriptedUser s;
    press(s, "Artikel");
    uint32_t rec = 0, records = 0;
    s.check([&] {
        ASSERT_TRUE(registerWindow());
        rec = articles().recNo();
        records = articles().lastRec();
    });
    if (c.action == "enter0" || c.action == "enter1") {
        s.click([i = c.action.back() - '0'] { return xbp::partOf(vars::get(i == 0 ? "oSle0" : "oSle")); });
        s.type("12").key(13);
    } else {
        s.click([caption = c.action] { return button(caption, registerWindow()); });
    }
    s.check([&] {
        EXPECT_EQ(topTitle(), "Maskenfehler");
        EXPECT_NE(topText().find("Die Maske s_art ist unvollständig: "_cp + c.missing + "."), std::string::npos)
            << topText();
    });
    s.key(13);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topTitle();
        EXPECT_EQ(articles().recNo(), rec);
        EXPECT_EQ(articles().lastRec(), records);
        EXPECT_TRUE(articles().filterText().empty());
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(
    Articles, IncompleteMaskTest,
    ::testing::Values(MaskCase{"NoNinthButton", {145}, "enter0", "es fehlt die 9. Schaltfläche"_cp},
                      MaskCase{"NoSearchList", {310, 315, 320, 325}, "enter1",
                               "es fehlt die Suchliste (Zeilen 300 bis 399)"},
                      MaskCase{"NoKeyField", {15}, "Neu", "es fehlt ein Eingabefeld für art_lei"_cp},
                      MaskCase{"NoSearchedField", {20}, "Bezeichnung suchen", "es fehlt ein Eingabefeld für BEZ"_cp}),
    [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace zev::e2e
