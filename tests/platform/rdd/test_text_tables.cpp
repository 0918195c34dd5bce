// The data tool's text form: mkdata builds tables (and indexes) from text, dump writes them
// back; the round trip keeps every value; bad input names file, line and field and leaves
// the working directory untouched.
#include <filesystem>
#include <gtest/gtest.h>

#include <sstream>

#include "engine_fixture.h"
#include "platform/base/cp850.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/text_tables.h"

namespace zev::rdd {
namespace {

using test::EngineTest;
using namespace zev::literals;

std::string dump(const std::string& table) {
    std::ostringstream out;
    dumpTable(table, out);
    return out.str();
}

const char* kBest =
    "# Fälle\n"
    "NAME:C:20:0\tAUFTRNR:N:6:0\tBETRAG:N:9:2\tGEB_DAT:D:8:0\tOK:L:1:0\tNOTIZ:M:10:0\n"
    "#index xname Upper( name )\n"
    "\n"
    "Müller\t3\t-1234.5\t19450317\tT\tErste Zeile\\nzweite Zeile\n"
    "*\t\\*Stern\t1\t0.5\t\tF\t\n"
    "Ärger €\\tTab\t2\t\t20240229\t\tBack\\\\slash\\r\\x01\n"
    "\\#Raute\t4\t12\n";

TEST_F(EngineTest, TextRoundTripKeepsEveryValue) {
    ::mkdir("text", 0777);
    test::writeFile("text/best.txt", kBest);
    makeTablesFromText("text", "work");
    const std::string dumped = dump("work/BEST");
    EXPECT_EQ(dumped,
              "NAME:C:20:0\tAUFTRNR:N:6:0\tBETRAG:N:9:2\tGEB_DAT:D:8:0\tOK:L:1:0\tNOTIZ:M:10:0\n"
              "Müller\t3\t-1234.50\t19450317\tT\tErste Zeile\\nzweite Zeile\n"
              "*\t\\*Stern\t1\t0.50\t\tF\t\n"
              "Ärger €\\tTab\t2\t\t20240229\t\tBack\\\\slash\\r\\x01\n"
              "\\#Raute\t4\t12.00\t\t\t\n");
    // The values as the engine sees them, and the index built from "#index".
    ws().use(false, "work/best");
    area().orderListAdd("work/xname");
    EXPECT_EQ(ev("name").str(), "#Raute" + std::string(14, ' '));
    area().skip(1);
    EXPECT_EQ(ev("name").str(), "*Stern" + std::string(14, ' '));
    area().goTo(1);
    EXPECT_EQ(ev("name").str().substr(0, 6), "Müller"_cp);
    EXPECT_EQ(ev("notiz").str(), "Erste Zeile\r\nzweite Zeile");
    EXPECT_EQ(ev("betrag").n(), -1234.5);
    EXPECT_TRUE(ev("Deleted()").l() == false);
    area().goTo(2);
    EXPECT_TRUE(ev("Deleted()").l());
    area().goTo(3);
    EXPECT_EQ(ev("name").str().substr(0, 11), "Ärger €\tTab"_cp);
    EXPECT_EQ(ev("notiz").str(), "Back\\slash\r\x01");
    area().close();
    // Table -> text -> table gives the same bytes (the header date aside).
    ::mkdir("again", 0777);
    test::writeFile("again/best.txt", dumped);
    makeTablesFromText("again", "work2");
    std::string a = test::readFile("work/best.dbf"), b = test::readFile("work2/best.dbf");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.substr(4), b.substr(4));
    EXPECT_EQ(dump("work2/best"), dumped);
}

TEST_F(EngineTest, PlainFilesAreCopiedLineByLineInCodePage850) {
    ::mkdir("text", 0777);
    test::writeFile("text/f1.txt", "#plain f1.dbf\nHilfe für\n\n# keine Bemerkung\tmit Tab\n");
    makeTablesFromText("text", "work");
    EXPECT_EQ(test::readFile("work/f1.dbf"), "Hilfe für\r\n\r\n# keine Bemerkung\tmit Tab\r\n"_cp);
    test::writeFile("text/f1.txt", "#plain ../f1.dbf\nx\n");
    EXPECT_THROW(makeTablesFromText("text", "work"), TextTableError) << "a file name outside the folder";
}

TEST_F(EngineTest, PlainFilesMayBeWrittenInWindows1252) {
    ::mkdir("text", 0777);
    test::writeFile("text/brief.txt", "#plain Brief.txt 1252\nGrüße, Ihre Übersicht\n");
    makeTablesFromText("text", "work");
    EXPECT_EQ(test::readFile("work/Brief.txt"), "Gr\xFC\xDF" "e, Ihre \xDC" "bersicht\r\n");
    test::writeFile("text/brief.txt", "#plain Brief.txt 437\nx\n");
    EXPECT_THROW(makeTablesFromText("text", "work"), TextTableError) << "an unknown code page";
}

struct BadInput {
    const char* name;
    const char* text;
    const char* message;
};

class TextErrors : public EngineTest, public testing::WithParamInterface<BadInput> {};

TEST_P(TextErrors, NameFileLineAndFieldAndWriteNothing) {
    ::mkdir("text", 0777);
    ::mkdir("work", 0777);
    test::writeFile("text/aaa.txt", "A:C:3:0\nok\n");  // a good table beside the bad one
    test::writeFile("text/t.txt", GetParam().text);
    try {
        makeTablesFromText("text", "work");
        FAIL() << "bad input accepted";
    } catch (const TextTableError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::run("ls -A work"), "") << "nothing written, no scratch folder left";
}

// The scratch folder goes with the file system's own functions: a quote in the target name
// is just a character.
TEST_F(EngineTest, TargetNameWithQuotesRunsNothing) {
    ::mkdir("text", 0777);
    test::writeFile("text/t.txt", "A:C:5:0\n#index xa NOSUCHFN(a)\nx\n");  // fails while building
    const std::string target = "w'; touch geknackt; '";
    EXPECT_THROW(makeTablesFromText("text", target), TextTableError);
    EXPECT_FALSE(test::fileExists("geknackt"));
    EXPECT_FALSE(test::fileExists(target + "/geknackt"));
    EXPECT_TRUE(std::filesystem::is_empty(target)) << "scratch folder removed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextErrors,
    testing::Values(
        BadInput{"TooLong", "NAME:C:3:0\nabc\nabcd\n", "text/t.txt:3: Feld NAME: Text länger als 3"},
        BadInput{"NotANumber", "N:N:5:0\n12a\n", "t.txt:2: Feld N: keine Zahl"},
        BadInput{"TooManyDecimals", "N:N:6:1\n1.25\n", "t.txt:2: Feld N: mehr als 1 Nachkommastellen"},
        BadInput{"NumberTooWide", "N:N:4:2\n12.5\n", "Feld N: Zahl zu breit"},
        BadInput{"BadDate", "D:D:8:0\n20230229\n", "t.txt:2: Feld D: kein Datum"},
        BadInput{"BadLogical", "L:L:1:0\nja\n", "Feld L: T oder F"},
        BadInput{"UnknownEscape", "A:C:5:0\na\\qb\n", "t.txt:2: Feld A: unbekannte Folge \\q"},
        BadInput{"NotInCodePage", "A:C:5:0\nΩ\n", "Feld A: Zeichen \"Ω\" gibt es in Codepage 850 nicht"},
        BadInput{"BadUtf8", "A:C:5:0\n\xFF\n", "t.txt:2: Feld A: kein gültiges UTF-8"},
        BadInput{"TooManyValues", "A:C:5:0\tB:N:2:0\nx\t1\t2\n", "t.txt:2: 3 Werte für 2 Felder"},
        BadInput{"BadDefinition", "A:C:5\n", "t.txt:1: Feld A:C:5: NAME:TYP:BREITE:DEZIMALEN"},
        BadInput{"BadFieldName", "1A:C:5:0\n", "t.txt:1: "},
        BadInput{"IndexFirst", "#index x a\nA:C:5:0\n", "t.txt:1: #index vor der Feldzeile"},
        BadInput{"BadIndexKey", "A:C:5:0\n#index xa NOSUCHFN(a)\nx\n", "t.txt:2: #index xa"}),
    [](const testing::TestParamInfo<BadInput>& i) { return i.param.name; });

}  // namespace
}  // namespace zev::rdd
