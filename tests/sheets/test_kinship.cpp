// The kinship grammar: Verwum, DerDes and Kurzlang as tables of cases.
#include <array>

#include "char_fixture.h"
#include "platform/base/cp850.h"
#include "sheets/kinship.h"
#include "sheets/kurzlang.h"

namespace zev::sheets::test {

using namespace zev::literals;

class KinshipTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        makeTable("best", {{"AUFTRNR", 'N', 6}, {"ANREDE", 'C', 10}, {"ANSP_BEZ", 'C', 20}},
                  {{Value(1), Value("Herr"), Value("Tochter")}});
        open(1, "best");
    }
    // The deceased's salutation in the case record of work area 1.
    void salutation(const std::string& s) {
        area(1).goTop();
        area(1).fieldPut(area(1).fieldPos("ANREDE"), Value(s));
    }
    static std::array<std::string, 7> words() {
        std::array<std::string, 7> w;
        for (int i = 0; i < 7; ++i) w[i] = str(("cDDD" + std::to_string(i)).c_str());
        return w;
    }
};

struct VerwumCase {
    std::string relation;
    std::string salutation;
    std::array<std::string, 7> words;
};

TEST_F(KinshipTest, VerwumFindsTheFirstMatchingRowOfTheTable) {
    const std::string gv = "Großvater"_cp, gm = "Großmutter"_cp, swae = "Schwägerin"_cp;
    const std::vector<VerwumCase> cases = {
        {"Ehefrau", "Kind", {"Ehemann", "sein", "er", "", "Ihr", "es", "es"}},
        {"Ehemann", "H", {"Ehefrau", "ihr", "es", "es", "seine", "r", ""}},
        {"Mutter", "Herr", {"Sohn", "seine", "r", "", "ihr", "es", "es"}},
        {"Schwiegermutter", "Herrn", {"Sohn", "seine", "r", "", "ihr", "es", "es"}},
        {"Mutter", "Frau", {"Tochter", "ihre", "r", "", "ihre", "r", ""}},
        {"Mutter", "Kind", {"Kind", "seine", "r", "", "ihr", "es", "es"}},
        {"Vater", "Herr", {"Sohn", "sein", "es", "s", "sein", "es", "es"}},
        {"Vater", "Frau", {"Tochter", "ihr", "es", "s", "seine", "r", ""}},
        {"Vater", "Kind", {"Kind", "sein", "es", "s", "sein", "es", "es"}},
        {"Tochter", "Herr", {"Vater", "seine", "r", "", "ihr", "es", "s"}},
        {"Tochter", "Frau", {"Mutter", "ihre", "r", "", "ihre", "r", ""}},
        {"Sohn", "Herr", {"Vater", "sein", "es", "es", "sein", "es", "s"}},
        {"Sohn", "Frau", {"Mutter", "ihr", "es", "es", "seine", "r", ""}},
        {"Schwester", "Herr", {"Bruder", "seine", "r", "", "ihr", "es", "s"}},
        {"Schwester", "Frau", {"Schwester", "ihre", "r", "", "ihre", "r", ""}},
        {"Bruder", "Herr", {"Bruder", "sein", "es", "s", "sein", "es", "s"}},
        {"Bruder", "Frau", {"Schwester", "ihr", "es", "s", "seine", "r", ""}},
        {"Enkelin", "Herr", {gv, "seine", "r", "", "ihr", "es", "s"}},
        {"Enkelin", "Frau", {gm, "ihre", "r", "", "ihre", "r", ""}},
        {"Enkel", "Herr", {gv, "sein", "es", "s", "sein", "es", "s"}},
        {"Enkel", "Frau", {gm, "ihr", "es", "s", "sein", "er", ""}},
        {"Nichte", "Herr", {"Onkel", "seine", "r", "", "ihr", "es", "s"}},
        {"Nichte", "Frau", {"Tante", "ihre", "r", "", "ihre", "r", ""}},
        {"Neffe", "Herr", {"Onkel", "sein", "es", "n", "sein", "es", "s"}},
        {"Neffe", "Frau", {"Tante", "ihr", "es", "n", "sein", "er", ""}},
        {"Tante", "Herr", {"Neffe", "seine", "r", "", "ihr", "es", "n"}},
        {"Tante", "Frau", {"Nichte", "ihre", "r", "", "ihre", "r", ""}},
        {"Onkel", "Herr", {"Neffe", "sein", "es", "s", "sein", "es", "n"}},
        {"Onkel", "Frau", {"Nichte", "ihr", "es", "s", "seine", "r", ""}},
        {"Schwägerin"_cp, "Herr", {"Schwager", "seine", "r", "", "ihr", "es", "s"}},
        {"schwägerin"_cp, "Frau", {swae, "ihre", "r", "", "ihre", "r", ""}},
        {"Schwager", "Herr", {"Schwager", "sein", "es", "s", "sein", "es", "s"}},
        {"Schwager", "FRAU", {swae, "ihr", "es", "s", "seine", "r", ""}},
        // No row: an unknown salutation, a child where only parents know one, no keyword.
        {"Sohn", "H", {"Verstorbenen", "", "", "", "", "", ""}},
        {"Enkelin", "Kind", {"Verstorbenen", "", "", "", "", "", ""}},
        {"Nachbar", "Herr", {"Verstorbenen", "", "", "", "", "", ""}},
        {"", "Frau", {"Verstorbenen", "", "", "", "", "", ""}},
        // Umlauts of the salutation are upper-cased too; "Frau" in any case.
        {"Tochter", "frau", {"Mutter", "ihre", "r", "", "ihre", "r", ""}},
    };
    for (const VerwumCase& c : cases) {
        SCOPED_TRACE(c.relation + " / " + c.salutation);
        salutation(c.salutation);
        EXPECT_EQ(Verwum(c.relation), c.words[0]);
        EXPECT_EQ(words(), c.words);
    }
}

TEST_F(KinshipTest, WordsJoinToThePhrasesOfLetters) {
    salutation("Herr");
    Verwum("Tochter   ");
    EXPECT_EQ(str("cDDD1") + str("cDDD2") + " Tochter" + str("cDDD3"), "seiner Tochter");
    EXPECT_EQ(str("cDDD4") + str("cDDD5") + " " + str("cDDD0") + str("cDDD6"), "ihres Vaters");
    Verwum("Ehefrau");
    EXPECT_EQ(str("cDDD1") + str("cDDD2") + " Ehefrau" + str("cDDD3"), "seiner Ehefrau");
    EXPECT_EQ(str("cDDD4") + str("cDDD5") + " " + str("cDDD0") + str("cDDD6"), "Ihres Ehemannes");
    // A second call replaces all seven words, also those its row leaves empty.
    Verwum("Nachbar");
    EXPECT_EQ(words(), (std::array<std::string, 7>{"Verstorbenen", "", "", "", "", "", ""}));
}

TEST_F(KinshipTest, WordsAreProgramWideAndReachSheetExpressions) {
    salutation("Frau");
    {
        PrivateFrame frame;  // a running print
        EXPECT_EQ(macro::eval("Verwum(best->ansp_bez)").str(), "Mutter");
    }
    EXPECT_EQ(macro::eval("cDDD4 + cDDD5 + ' ' + cDDD0 + cDDD6").str(), "ihrer Mutter");
}

struct DerDesCase {
    std::string relation;
    std::string salutation;
    std::string phrase, ihr, verwandt2;
};

TEST_F(KinshipTest, DerDesBuildsTheGenitivePhrase) {
    const std::vector<DerDesCase> cases = {
        {"Ehefrau", "Herr", "der Ehefrau", "Ihres", "Ehemannes"},
        {"Ehemann  ", "Frau", "des Ehemannes", "Ihrer", "Ehefrau"},
        {"Mutter", "Herr", "der Mutter", "Ihres", "Sohnes"},
        {"Mutter", "Frau", "von:", "Ihr.", "Verstorbenen"},
        {"Vater    ", "Herr", "des Vaters", "Ihres", "Sohnes"},
        {"Tochter", "Herr", "der Tochter", "Ihres", "Vateres"},
        {"Sohn", "Frau", "des Sohnes", "Ihres", "Mutteres"},
        {"Enkelin", "Frau", "der Enkelin", "Ihres", "Großmutteres"_cp},
        {"Enkel", "Herr", "des Enkels", "Ihres", "Großvateres"_cp},
        {"Nichte", "Herr", "der Nichte", "Ihres", "Onkeles"},
        {"Neffe", "Frau", "des Neffen", "Ihres", "Tantees"},
        {"Tante", "Herr", "der Tante", "Ihres", "Neffees"},
        {"Onkel", "Frau", "des Onkels", "Ihres", "Nichtees"},
        {"Schwester", "Frau", "von:", "Ihr.", "Verstorbenen"},
        {"", "Herr", "von:", "Ihr.", "Verstorbenen"},
    };
    for (const DerDesCase& c : cases) {
        SCOPED_TRACE(c.relation + " / " + c.salutation);
        salutation(c.salutation);
        std::string verwandt2 = "alt", ihr = "alt";
        EXPECT_EQ(DerDes(c.relation, verwandt2, ihr), c.phrase);
        EXPECT_EQ(ihr, c.ihr);
        EXPECT_EQ(verwandt2, c.verwandt2);
    }
}

TEST_F(KinshipTest, DerDesSetsTheWordsOnTheWay) {
    // Mutter with Frau: row 3's condition ran Verwum (row 4 of the kinship table), then no row.
    salutation("Frau");
    std::string v2, ihr;
    EXPECT_EQ(DerDes("Mutter", v2, ihr), "von:");
    EXPECT_EQ(str("cDDD0"), "Tochter");
    // The last row leaves the words as they were.
    Verwum("Sohn");
    DerDes("Nachbar", v2, ihr);
    EXPECT_EQ(str("cDDD0"), "Mutter");
}

TEST_F(KinshipTest, DerDesFromAnExpressionFillsTheReferences) {
    salutation("Herr");
    PrivateFrame frame;
    frame.declare("cV2", Value(""));
    frame.declare("cIhr", Value(""));
    EXPECT_EQ(macro::eval("DerDes('Tochter', @cV2, @cIhr)").str(), "der Tochter");
    EXPECT_EQ(str("cV2"), "Vateres");
    EXPECT_EQ(str("cIhr"), "Ihres");
}

TEST(Kurzlang, LongFormsOfMaritalStatusAndConfession) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"le", "ledig"},
        {"vh.", "verheiratet"},
        {"vw", "verwitwet"},
        {"Ww.", "verwitwet"},
        {"getrennt", "geschieden"},
        {"ev.", "evangelisch"},
        {"r.k.", "römisch katholisch"_cp},
        {"rk", "rk"},
        {"VH", "VH"},  // compared case-sensitively
        {"", ""},
        {"ledig", "ledig"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Kurzlang(in), out) << in;
}

}  // namespace zev::sheets::test
