// The spouse dialog, the address pick in its variants, the spouse as client and the postcode
// lookup behind the address fields.
#include "e2e_fixture.h"

namespace zev::e2e {
namespace {

class SpouseTest : public E2eTest {};

TEST_F(SpouseTest, ACaseWithoutSpouseIsPrefilledAndEscStores) {
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("1043").key(13);  // Tietje: no spouse yet
    s.check([] { EXPECT_EQ(shown("EH_NAME"), ""); });
    press(s, "Ehepartner");
    s.check([] {
        EXPECT_EQ(topTitle(), "Ehe-Partner :");
        auto top = xbp::modalTop();
        EXPECT_EQ(top->currentSize(), (xbp::XbpSize{350, 350}));
        EXPECT_EQ(shown("EH_NAME", top), "Tietje");
        EXPECT_EQ(shown("EH_STR", top), "Hauptstraße 88"_cp);
        EXPECT_EQ(shown("EH_ORT", top), "29576 Tolde");
        EXPECT_EQ(shown("EH_VNAME", top), "");
        EXPECT_EQ(shown("EH_GEBD", top), ".  .");  // the empty date
        EXPECT_EQ(xbp::focusPart(), control("EH_NAME", top));
    });
    s.key(9).type("Anna").key(27);  // Esc without leaving the field stores it
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(shown("EH_VNAME"), "Anna");
        EXPECT_EQ(shown("EH_NAME"), "Tietje");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1043, "EH_VNAME")), "Anna");
    EXPECT_EQ(trimmed(caseField(1043, "EH_NAME")), "Tietje");
    EXPECT_EQ(trimmed(caseField(1043, "EH_ORT")), "29576 Tolde");
}

TEST_F(SpouseTest, AStoredSpouseIsShownUnchangedAndF10Stores) {
    xbp::ScriptedUser s;
    press(s, "Ehepartner");  // 1042 Hinrichs has a spouse name
    s.check([] { EXPECT_EQ(shown("EH_NAME", xbp::modalTop()), "Hinrichs"); });
    s.key(25).type("Hinrichs-Lange").key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "EH_NAME")), "Hinrichs-Lange");
}

class AddressTest : public E2eTest {
protected:
    // Replaces the place of death and leaves the field: its leave expression runs the pick.
    static void typePlaceOfDeath(xbp::ScriptedUser& s, const std::string& text) {
        s.click([] { return control("GESTIN"); });
        s.key(xbp::xbeK_HOME).key(25).type(text).key(9);
    }
};

TEST_F(AddressTest, CodeWMeansAtHomeWithoutAList) {
    xbp::ScriptedUser s;
    typePlaceOfDeath(s, "w");
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(shown("GESTIN"), "zu Hause");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "GESTIN")), "zu Hause");
}

// A typed place is no code: the list stays closed and the place stays as typed.
TEST_F(AddressTest, AShortPlaceNameOpensNoList) {
    xbp::ScriptedUser s;
    typePlaceOfDeath(s, "Tolde");
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(shown("GESTIN"), "Tolde");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "GESTIN")), "Tolde");
}

TEST_F(AddressTest, ACodeOpensTheListAtTheCodeAndTakesTheEntry) {
    xbp::ScriptedUser s;
    typePlaceOfDeath(s, "KKHT");
    s.check([] {
        EXPECT_EQ(topTitle(), "Adressen suchen:");
        EXPECT_EQ(trimmed(rdd::workspace().area(5).fieldGet(1)), "KKHT");
    });
    s.key(13);
    s.check([] { EXPECT_EQ(shown("GESTIN"), "Kreiskrankenhaus Tolde"); });
    typePlaceOfDeath(s, "KLOS");  // no such code: the list stands on the next one
    s.check([] { EXPECT_EQ(trimmed(rdd::workspace().area(5).fieldGet(1)), "KLOST"); });
    s.key(27);  // abandoned: the field keeps what the user typed
    s.check([] { EXPECT_EQ(shown("GESTIN"), "KLOS"); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "GESTIN")), "KLOS");
}

TEST_F(AddressTest, TheButtonCopiesAnEntryIntoTheDeceasedOrTheClient) {
    xbp::ScriptedUser s;
    auto pickSKTOL = [&s] {
        press(s, "Adresse übernehmen"_cp);
        s.check([] { EXPECT_EQ(topTitle(), "Adressen suchen:"); });
        for (int i = 0; i < 13; ++i) s.key(xbp::xbeK_DOWN);  // BKKSW ... SKTOL
        s.check([] { EXPECT_EQ(trimmed(rdd::workspace().area(5).fieldGet(1)), "SKTOL"); });
        s.key(13);
        s.check([] { EXPECT_EQ(topTitle(), "Verstorbenen-Adresse ändern ?(ESC=keine) ..."_cp); });
    };
    pickSKTOL();
    s.answer(2);  // Cancel: neither deceased nor client
    s.check([] {
        EXPECT_EQ(shown("NAME"), "Hinrichs");
        EXPECT_EQ(shown("ANSP_NAME"), "Hinrichs");
    });
    pickSKTOL();
    s.answer(7);  // No: the client
    s.check([] {
        EXPECT_EQ(shown("ANSP_VNAME"), "Sterbekasse Tolde");
        EXPECT_EQ(shown("ANSP_NAME"), "VVaG");
        EXPECT_EQ(shown("ANSP_STR"), "Lange Straße 3"_cp);
        EXPECT_EQ(shown("ANSP_ANR"), "");
        EXPECT_EQ(shown("ANSP_BEZ"), "");
        EXPECT_EQ(shown("NAME"), "Hinrichs");
    });
    pickSKTOL();
    s.answer(6);  // Yes: the deceased
    s.check([] {
        EXPECT_EQ(shown("VORNAME"), "Sterbekasse Tolde");
        EXPECT_EQ(shown("NAME"), "VVaG");
        EXPECT_EQ(shown("PLZ_ORT"), "29575 Tolde");
        EXPECT_EQ(shown("ANREDE"), "");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "ANSP_ORT")), "29575 Tolde");
    EXPECT_EQ(trimmed(caseField(1042, "NAME")), "VVaG");
    EXPECT_EQ(trimmed(caseField(1042, "GEB_NAME")), "");
}

TEST_F(AddressTest, TheSpouseBecomesTheClientAfterTheQuestion) {
    xbp::ScriptedUser s;
    press(s, "Auftraggeber = Ehepartner");
    s.check([] { EXPECT_EQ(topTitle(), "Ansprechpartner ändern"_cp); });
    s.answer(7);  // No: nothing changes
    s.check([] { EXPECT_EQ(shown("ANSP_BEZ"), "Tochter"); });
    press(s, "Auftraggeber = Ehepartner");
    s.answer(6);
    s.check([] {
        EXPECT_EQ(shown("ANSP_ANR"), "Herr");  // the deceased is "Frau"
        EXPECT_EQ(shown("ANSP_BEZ"), "Ehemann");
        EXPECT_EQ(shown("ANSP_NAME"), "Hinrichs");
        EXPECT_EQ(shown("ANSP_STR"), "Kirchstraße 15"_cp);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "ANSP_BEZ")), "Ehemann");
}

TEST_F(AddressTest, ATownOfTheStreetTableGetsItsPostcode) {
    xbp::ScriptedUser s;
    s.click([] { return control("STRASSE"); });
    s.key(xbp::xbeK_HOME).key(25).type("Lange Straße 51"_cp).key(9);
    s.key(25).type("Tolde").key(9);
    s.check([] { EXPECT_EQ(shown("PLZ_ORT"), "29576 Tolde"); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "PLZ_ORT")), "29576 Tolde");
}

}  // namespace
}  // namespace zev::e2e
