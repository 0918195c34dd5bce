// Transform with the picture language, on every value type.
#include "macro_test.h"

namespace zev::test {
namespace {

using Transform = MacroTest;

TEST_F(Transform, NumericPictures) {
    expectShown({
        {"Transform(1234.5, \"99,999.99\")", " 1,234.50"},
        {"Transform(1234.5, \"@E 99,999.99\")", " 1.234,50"},
        {"Transform(-5, \"@( 999\")", "( 5)"},
        {"Transform(-5, \"@) 999\")", " (5)"},
        {"Transform(-7, \"@( 99.9\")", "(7.0)"},
        {"Transform(-1234.56, \"@X 9,999.99\")", "1,234.56 DB"},
        {"Transform(7, \"@C 99.9\")", " 7.0 CR"},
        {"Transform(-15, \"9999\")", " -15"},
        {"Transform(-15, \"$999\")", "$-15"},
        {"Transform(41, \"$$$9\")", "$$41"},
        {"Transform(41, \"***9\")", "**41"},
        {"Transform(15000, \"9999\")", "****"},
        {"Transform(99999, \"9.999\")", "*.***"},
        {"Transform(150, \"99,999\")", "   150"},
        {"Transform(-123.45, \"999,999.99\")", "   -123.45"},
        {"Transform(0.8, \".9999\")", ".8000"},
        {"Transform(-0.8, \".9999\")", ".****"},
        {"Transform(41, \"@B 9999\")", "41  "},
        {"Transform(0, \"@Z 9999\")", "    "},
        {"Transform(100.2, \"\")", "       100.2"},
        {"Transform(Val(\"100.2\"), \"\")", "100.2"},
        {"Transform(12.5, \"99999.99\")", "   12.50"},
    });
}

TEST_F(Transform, FieldNumbersWithoutTemplateKeepTheirWidth) {
    FakeAreas areas;
    setTableHooks(&areas);
    expectShown({{"Transform(auftrnr, \"\")", "  4711"}, {"Transform(betrag, NIL)", "    101.127"}});
}

TEST_F(Transform, CharacterLogicalAndDatePictures) {
    expectShown({
        {"Transform(\"abc\", \"@!\")", "ABC"},
        {"Transform(\"Hello\", \"@S3\")", "Hel"},
        {"Transform(\"5551234\", \"@R 999-9999\")", "555-1234"},
        {"Transform(\"abc\", \"@R !!!!\")", "ABC "},
        {"Transform(\"Hallo   \", \"!!A!!\")", "HAlLO"},
        {"Transform(.T., \"Y\")", "Y"},
        {"Transform(.F., \"L\")", "F"},
        {"Transform(.T., \"\")", "T"},
        {"Transform(SToD(\"19920509\"), \"@E\")", "09/05/92"},
    });
    setDateFormatByName("GERMAN");
    setCentury(true);
    expectShown({{"Transform(SToD(\"20240103\"), \"\")", "03.01.2024"}});
}

TEST_F(Transform, LocaleSeparatorsApplyToPlainTemplates) {
    // The start-up locale of the program: decimal comma, thousands point, euro sign.
    ev("SetLocale(3, \",\"), SetLocale(4, \".\"), SetLocale(5, Chr(213))");
    expectShown({{"Transform(1234.5, \"99,999.99\")", " 1.234,50"}});
    EXPECT_EQ(ev("SetLocale(5)").str(), std::string(1, static_cast<char>(213)));
}

TEST_F(Transform, ArraysBlocksAndNilAreErrors) {
    for (const char* e : {"Transform({}, \"\")", "Transform(NIL, \"\")", "Transform({|| 1}, \"\")"})
        EXPECT_EQ(errorOf(e).subCode, 1122) << e;
}

}  // namespace
}  // namespace zev::test
