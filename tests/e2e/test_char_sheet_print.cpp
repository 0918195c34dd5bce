// The invoice printed on a character printer, as the WARBEX.EXE invoice editor's print button
// does it: BL_R through both value dialogs (a corrected value printed) onto the port cLPT
// names ("LPTA" in the sample settings), which ports.txt maps to a file; compared byte for byte with the expected output of
// an HP and of an Epson printer. The list mode and Esc in either dialog.
#include <fstream>
#include <iterator>
#include <regex>

#include "e2e_fixture.h"
#include "platform/base/dates.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"

namespace zev::e2e {
namespace {

using namespace std::string_literals;

class CharSheetPrintTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        oldAppName_ = macro::appName();
        macro::setAppName("WARBEX.EXE");
        // The sample settings name the port "LPTA"; here it is a file.
        std::ofstream("ports.txt") << "LPTA\tfile\tdrucker.prn\n";
        // A fixed day of death, apart from the day's date that the invoice prints.
        withTable("best", [](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == 1042) {
                    a.rlock();
                    a.fieldPut(a.fieldPos("GESTORBEN"), Value::date(makeDate(2026, 12, 1)));
                    a.commit();
                    a.unlock();
                }
        });
    }
    void TearDown() override {
        macro::setAppName(oldAppName_);
        E2eTest::TearDown();
    }
    std::string oldAppName_;
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The printed bytes with today's date as "<Datum>" (the invoice prints the day's date).
    static std::string printed(const std::string& file) {
        std::string out = readFile(file);
        const std::string day = dtoc(zev::today());
        for (size_t at; (at = out.find(day)) != std::string::npos;) out.replace(at, day.size(), "<Datum>");
        return out;
    }
    // The invoice editor of the case shown (1042) and its print button.
    static void openEditorAndPrint(xbp::ScriptedUser& s) {
        s.key(xbp::altKey('X'));
        s.click([] {
            auto b = button("Druck", xbp::modalTop());
            if (!b) throw std::runtime_error("no print button");
            return b;
        });
    }
    // Copies 1 -> 2 in the parameter dialog; the client's name gets "-Meier" in the sheet's.
    static void correctBothDialogs(xbp::ScriptedUser& s) {
        s.check([] { EXPECT_EQ(topTitle(), "Felder korrigieren/eingeben"); });
        s.key(xbp::xbeK_END).key(xbp::xbeK_BS).type("2").key(xbp::xbeK_F10);
        s.check([] { EXPECT_EQ(topTitle(), "Felder korrigieren/eingeben"); });
        for (int i = 0; i < 5; ++i) s.key(xbp::xbeK_TAB);
        s.key(xbp::xbeK_END).type("-Meier").key(xbp::xbeK_PGDN);
    }
    // Leaves the editor without changes and ends the program.
    static void leave(xbp::ScriptedUser& s) {
        s.key(xbp::xbeK_F10);
        quit(s);
    }
    // Compares with tests/e2e/data/<name>; a differing output stays in the working directory
    // (kept after a failure) as <name>.actual. A changed BL_R changes the expected output: check
    // the difference and take the .actual file over.
    static void expectFile(const std::string& actual, const std::string& name) {
        const std::string expected = readFile(std::string(ZEV_SOURCE_DIR) + "/tests/e2e/data/" + name);
        EXPECT_FALSE(actual.empty());
        if (actual != expected) std::ofstream(name + ".actual", std::ios::binary) << actual;
        EXPECT_EQ(actual, expected) << "output kept as " << name << ".actual";
    }
};

TEST_F(CharSheetPrintTest, HpInvoiceTwoCopiesByteForByte) {
    xbp::ScriptedUser s;
    openEditorAndPrint(s);
    correctBothDialogs(s);
    s.check([] { EXPECT_DOUBLE_EQ(vars::get("nGS").n(), 6468.8); });  // the editor keeps the total
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::string out = printed("drucker.prn");
    expectFile(out, "bl_r_hp.prn");
    EXPECT_NE(out.find("Hinrichs-Meier"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 2);
}

// The shipped port setting "LPTA" with no line for it in ports.txt: the print lands in the
// file LPTA of the working directory, and the clerk is told which file. Rules are drawn on
// the Windows path only; the character stream holds none of their codes.
TEST_F(CharSheetPrintTest, WithoutAPortLineThePrintGoesIntoAFileAndSaysWhich) {
    ::unlink("ports.txt");
    std::string shown;
    xbp::ScriptedUser s;
    openEditorAndPrint(s);
    s.key(xbp::xbeK_F10).key(xbp::xbeK_F10);
    s.check([&] { shown = topText(); }).answer(xbp::XBPMB_RET_OK);
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(shown, "Für den Anschluss LPTA ist kein Drucker eingerichtet (ports.txt). Der Druck steht in der Datei "_cp +
                         dir() + "/LPTA.|");
    const std::string out = printed("LPTA");
    EXPECT_NE(out.find("Rechnungsbetrag"), std::string::npos);
    EXPECT_FALSE(std::regex_search(out, std::regex("[%|][0-9]"))) << "rule codes in the character stream";
}

TEST_F(CharSheetPrintTest, EpsonInvoiceTwoCopiesByteForByte) {
    xbp::ScriptedUser s;
    s.check([] { vars::assign("cDrucker", Value("EP")); });
    openEditorAndPrint(s);
    correctBothDialogs(s);
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    expectFile(printed("drucker.prn"), "bl_r_ep.prn");
}

TEST_F(CharSheetPrintTest, ListModeWritesBlattdrTxt) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X'));
    s.check([] {
        vars::assign("cLPT", Value("LPT1"));  // with "LPTA" the list is drawn on the default printer
        PrivateFrame f;
        VarCell a = f.declare("nA", Value(1)), n = f.declare("nN", Value(0));
        Args args{Value("BL_R"), Value(), Value(), Value(), Value(), Value("S"), Value("O"), Value::ref(a), Value::ref(n)};
        EXPECT_DOUBLE_EQ(Functions::call("BlattDR_", args).n(), 0);
    });
    s.key(xbp::xbeK_F10).key(xbp::xbeK_F10);  // both dialogs unchanged
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    // Every row as its text, a blank and its value at its row and column: no escapes, no page
    // ejects, groups and deferred values listed as they stand.
    const std::string list = printed("blattdr.txt");
    for (const std::string& line : {"\r\n     Karin Hinrichs\r\n"s, "\r\n     Kirchstraße 15\r\n"_cp,
                                    " Nr. \r &' ' + LTrim(Str(best->auftrnr))"s,
                                    "Datum:  <Datum>\r\n"s, "  Sterbefall:  Else Hinrichs, gest. am 01.12.2026\r\n"s,
                                    "     bezeich\r\n"s, "     &(IIF(MwstAnteil('13',nt,'2',zschl_halb)<>0,cZwi+' von '"s, "    Rechnungsbetrag \r"s,
                                    " &nGS\r"s})
        EXPECT_NE(list.find(line), std::string::npos) << line;
    EXPECT_EQ(list.find('\x1B'), std::string::npos);
    EXPECT_EQ(list.find('\f'), std::string::npos);
    EXPECT_FALSE(std::ifstream("drucker.prn").good());
}

TEST_F(CharSheetPrintTest, EscInEitherDialogPrintsNothing) {
    xbp::ScriptedUser s;
    openEditorAndPrint(s);
    s.key(xbp::xbeK_ESC);
    s.click([] { return button("Druck", xbp::modalTop()); });
    s.key(xbp::xbeK_F10).key(xbp::xbeK_ESC);
    s.check([] { EXPECT_NE(topTitle(), "Felder korrigieren/eingeben"); });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_FALSE(std::ifstream("drucker.prn").good());
}

}  // namespace
}  // namespace zev::e2e
