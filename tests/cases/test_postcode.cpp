#include "cases/postcode.h"

#include "cases_fixture.h"
#include "platform/base/cp850.h"

namespace zev::cases::test {
namespace {

using namespace zev::literals;

TEST(SplitStreetAddress, SplitsAtTheFirstDigitOneToNine) {
    StreetAddress a = splitStreetAddress("Lange Straße 12a   "_cp);
    EXPECT_TRUE(a.hasNumber);
    EXPECT_EQ(a.street, "Lange Straße"_cp);
    EXPECT_EQ(a.number, "12a");
    a = splitStreetAddress("Weg 0815");  // a 0 does not count
    EXPECT_EQ(a.street, "Weg 0");
    EXPECT_EQ(a.number, "815");
    a = splitStreetAddress("12 Hauptweg");
    EXPECT_EQ(a.street, "");
    EXPECT_EQ(a.number, "12 Ha");
    EXPECT_FALSE(splitStreetAddress("Am Weg 0").hasNumber);
}

TEST(ShortenStreetWord, CutsAfterTheAbbreviation) {
    EXPECT_EQ(shortenStreetWord("Lange Straße"_cp), "Lange Str");
    EXPECT_EQ(shortenStreetWord("Hauptstraße"_cp), "Hauptstr");
    EXPECT_EQ(shortenStreetWord("Am Weg"), "Am Weg");
}

TEST(NumberRange, ReadsLowestAndHighestWithAnOpenEnd) {
    NumberRange r = numberRange("   2 bis  48");
    EXPECT_EQ(r.low, 2);
    EXPECT_EQ(r.high, 48);
    r = numberRange("  50 bis");
    EXPECT_EQ(r.low, 50);
    EXPECT_EQ(r.high, 999);
    r = numberRange("  50 bis   0");
    EXPECT_EQ(r.high, 999);
}

class PlzTest : public CasesTest {
protected:
    void SetUp() override {
        CasesTest::SetUp();
        auto row = [](const std::string& street, const char* nr, const char* side, const char* plz) {
            return std::vector<Value>{Value(street), Value(nr), Value(side), Value(plz)};
        };
        makeTable("Tolde", {{"STRASSE", 'C', 30}, {"NR", 'C', 12}, {"KENNZ", 'C', 1}, {"PLZ", 'C', 5}},
                  {row("Ahornweg", "   1 bis", "0", "29576"),
                   row("Hauptstraße"_cp, "   2 bis  58", "1", "29575"),
                   row("Hauptstraße"_cp, "  60 bis", "1", "29576"),
                   row("Hauptstraße"_cp, "   1 bis  57", "2", "29575"),
                   row("Hauptstraße"_cp, "  59 bis", "2", "29576"),
                   row("Lange Straße"_cp, "   2 bis  48", "1", "29575"),
                   row("Zum Ende", "  10 bis  20", "2", "29579")},
                  {{"xtolde", "STRASSE"}});
        ws().select(3);
    }
};

TEST_F(PlzTest, PutsThePostcodeOfTheMatchingRangeInFront) {
    struct Case {
        std::string street, town, result;
    } cases[] = {
        {"Ahornweg 7", "Tolde", "29576 Tolde"},                // one record for the whole street
        {"Hauptstraße 14"_cp, "Tolde", "29575 Tolde"},          // even side
        {"Hauptstraße 15"_cp, "Tolde", "29575 Tolde"},          // odd side, two records further
        {"Hauptstraße 60"_cp, "TOLDE-Süd"_cp, "29576 TOLDE-Süd"_cp},
        {"Hauptstraße 999"_cp, "tolde", "29576 tolde"},        // open end holds 999
        {"Lange Straße 50"_cp, "Tolde", "????? Tolde"},         // outside every range of the street
        {"Birkenweg 3", "Tolde", "????? Tolde"},               // street not in the table
        {"Ahornweg", "Tolde", "????? Tolde"},                  // no house number
        {"Zum Ende 21", "Tolde", "Tolde"},                     // the scan runs into the end
        {"Hauptstraße 3"_cp, "Brackwelde   ", "Brackwelde"},    // another town: unchanged
        {"Ahornweg 1", "Tolde Ortsteil Hesselbruch Nord", "29576 Tolde Ortsteil Hesselbru"},
    };
    for (const Case& c : cases) EXPECT_EQ(Plz(c.street, c.town), c.result) << c.street;
}

TEST_F(PlzTest, KeepsTheCallersWorkAreaAndLeavesTheStreetTableOpen) {
    Plz("Ahornweg 7", "Tolde");
    EXPECT_EQ(ws().currentArea(), 3);
    EXPECT_TRUE(area(10).used());
    Plz("Ahornweg 7", "Brackwelde");
    EXPECT_EQ(ws().currentArea(), 3);
}

TEST_F(PlzTest, AnAddressBeginningWithItsNumberSeeksTheFirstRecord) {
    // The street text is empty: the seek lands on the first record, valid for all numbers.
    EXPECT_EQ(Plz("3 Hauptweg", "Tolde"), "29576 Tolde");
}

}  // namespace
}  // namespace zev::cases::test
