// The insurer register runs the register family's table of cases with its own values.
#include "register_family.h"

namespace zev::e2e {

FamilyMember insurerMember() {
    FamilyMember m;
    m.name = "Insurers";
    m.caseButton = "Versicherer";
    m.title = "Eingabe/Änderung von Versicherungs-Adressen"_cp;
    m.searchTitle = "Versicherungsadresse suchen";
    m.drawingArea = "oAEDA";
    m.area = 5;
    m.table = "vers";
    m.keyField = "VERSKZ";
    m.keyWidth = 5;
    m.textField = "NAME1";
    m.setsOrder1 = false;
    m.emptyTextUsesShownRecord = false;
    m.helpLine = "BEDIENUNGSHINWEISE - ADRESSEN, TERMINE UND TABELLEN-BEARBEITUNG";
    m.deleteButton = "Löschen"_cp;
    m.firstButton = "Anfang";
    m.word = "Tolde";
    m.wordMatches = 6;
    m.wordOtherCase = "tolde";
    m.prefix = "SK";
    m.prefixLands = "SKTOL";
    m.between = "GZZ";
    m.betweenLands = "HANSE";
    m.otherKey = "WESER";
    return m;
}

INSTANTIATE_TEST_SUITE_P(Insurers, RegisterFamilyTest, ::testing::Values(insurerMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace zev::e2e
