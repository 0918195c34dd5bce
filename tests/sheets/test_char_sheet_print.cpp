// BlattDR_ on a small sheet: both dialogs scripted, the print pass byte for byte on an HP and
// an Epson printer, copies, page codes, groups and totals, the list mode, cancels and missing
// tables.
#include "char_fixture.h"
#include "sheets_fixture.h"
#include "platform/base/cp850.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/dialogs.h"
#include "sheets/char_sheet_print.h"
#include "sheets/classic_groups.h"

namespace zev::sheets::test {

using namespace zev::literals;
using namespace zev::xbp;

namespace {

std::vector<rdd::DbfField> sheetFields() {
    return {{"SEITE", 'C', 1},  {"NA", 'C', 1},     {"PROMPT", 'C', 20}, {"TEXT", 'C', 70}, {"TFONT", 'N', 1},
            {"BEREICH", 'C', 10}, {"FELD", 'C', 70}, {"FFONT", 'N', 1},   {"ZEILE", 'N', 7, 2}, {"SPALTE", 'N', 7, 2}};
}

std::vector<Value> sheetRow(const char* seite, const char* na, const char* prompt, const std::string& text, int tfont,
                            const char* bereich, const char* feld, int ffont, double zeile, double spalte) {
    return {Value(seite), Value(na), Value(prompt), Value(text), Value(tfont), Value(bereich), Value(feld),
            Value(ffont), Value(zeile), Value(spalte)};
}

std::string esc(const std::string& s) { return "\x1B" + s; }
// HP cursor position in dots at 50 dots a row and 30 a column.
std::string at(int row, int col) { return esc("*p" + std::to_string(row * 50) + "Y") + esc("*p" + std::to_string(col * 30) + "X"); }
// A text in a font, back to the normal font "N".
std::string in(const std::string& font, const std::string& text) { return esc(font) + text + esc("N"); }

}  // namespace

class CharSheetTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        std::vector<rdd::DbfField> drubef;
        for (const char* n : {"HP12P", "HP14P", "HPNORM", "EP12P", "EP14P", "EPNORM", "HPRES1", "HPRES2", "HPRES3",
                              "HPRES4", "HPRES5", "EPRES1", "EPRES2", "EPRES3", "EPRES4", "EPRES5"})
            drubef.push_back({n, 'C', 40});
        auto rec = [](std::vector<const char*> v) {
            std::vector<Value> r;
            for (const char* s : v) r.emplace_back(s);
            return r;
        };
        makeTable("drubef", drubef,
                  {rec({"1", "2", "N", "q", "w", "n", "B", "I", "L", "U", "000000050030", "b", "i", "l", "u",
                        "000000060036"}),
                   rec({"10.ARIAL", "10.ARIAL FETT", "12.COURIER NEW", "10.ARIAL", "10.ARIAL FETT", "12.COURIER NEW",
                        "", "", "", "", "000000047025", "", "", "", "", "000000047025"})});
        makeTable("best",
                  {{"AUFTRNR", 'N', 6}, {"NAME", 'C', 20}, {"ANREDE", 'C', 10}, {"ANSP_BEZ", 'C', 20},
                   {"RECHBTR0EU", 'N', 10, 2}, {"RECHBTR1EU", 'N', 10, 2}, {"RECHBTR2EU", 'N', 10, 2},
                   {"RECHBTR3EU", 'N', 10, 2}},
                  {{Value(4711), Value("Müller"_cp), Value("Herr"), Value("Tochter"), Value(238.0), Value(10.0),
                    Value(0), Value(0)}});
        makeTable("rech13",
                  {{"AUFTRNR", 'N', 6}, {"KENNZ", 'C', 1}, {"RN", 'C', 1}, {"MWST_SCHL", 'C', 1},
                   {"BETRAGEU", 'N', 10, 2}, {"TEXT", 'C', 30}},
                  {{Value(4711), Value("1"), Value(" "), Value("3"), Value(119.0), Value("Sarg")},
                   {Value(0), Value(""), Value(""), Value(""), Value(0), Value("")},
                   {Value(4711), Value("1"), Value("0"), Value("3"), Value(59.5), Value("Blumen")},
                   {Value(4711), Value("2"), Value(" "), Value(" "), Value(30.0), Value("Gebühr"_cp)},
                   {Value(4711), Value("1"), Value("1"), Value("3"), Value(10.0), Value("Nachrechnung")}});
        makeTable("Bl_t", sheetFields(),
                  {sheetRow("", "t", "Titel", "Rechnung", 3, "", "", 0, 2, 10),
                   sheetRow("", "f", "Name", "Name: ", 1, "1", "name", 2, -1, 10),
                   sheetRow("r", "1", "", "", 0, "13", "text", 1, -1, 5),
                   sheetRow("R", "1", "", "", 0, "13", "betrageu", 1, 0, 40),
                   sheetRow("", "t", "Summe", "Summe:", 1, "", "&nGS", 1, -2, 30),
                   sheetRow("", "x", "", "", 0, "v", "nMSum", 1, -1, 30),
                   sheetRow("", "M", "", "inkl. MwSt", 1, "", "", 0, -1, 5),
                   sheetRow("", "t", "Kennung", "Kennung:", 1, "", "&cKenn", 1, -1, 5),
                   sheetRow("2", "t", "", "Folgeseite", 1, "", "", 0, 1, 1),
                   sheetRow("", "Z", "", "", 0, "", "", 0, 0, 0),
                   sheetRow("B", "t", "Seite 2", "Zweite Seite", 1, "", "", 0, 3, 3)});
        makeTable("Bl_tp", sheetFields(),
                  {sheetRow("P", "t", "Exemplare", "2", 0, "", "cAnz", 0, 1, 0),
                   sheetRow("P", "t", "MwSt", "j", 0, "", "cMwstjn", 0, 2, 0),
                   sheetRow("P", "t", "Kennung", "&'AB'+'C'", 0, "", "cKenn", 0, 3, 0),
                   sheetRow("P", "t", "Feldbezug", "Egal", 0, "", "best->name", 0, 4, 0)});
        open(1, "best");
        open(13, "rech13");
        ws().select(13);
        writeFile("ports.txt", "LPT1\tfile\tdrucker1.prn\nLPT3\tfile\tdrucker3.prn\n");
        vars::declarePublic("cKenn", Value("vorher"));
    }
    void TearDown() override {
        ScriptedUser::uninstall();
        CharTest::TearDown();
    }
    // BlattDR_ as the invoice editor calls it; copies and invoice number come back.
    Value print(const std::string& mode = "P", const std::string& cp = "O", const std::string& sheet = "Bl_t") {
        PrivateFrame frame;
        VarCell anz = frame.declare("nAnzahl", Value(7));
        VarCell nt = frame.declare("nRechNr", Value(9));
        Args a{Value(sheet), Value(), Value(), Value(), Value(), Value(mode), Value(cp), Value::ref(anz), Value::ref(nt)};
        Value r = BlattDR_(a);
        copies = anz->n();
        invoice = nt->n();
        return r;
    }
    // Parameter dialog: the last field "ABC" gets a "D"; sheet dialog: the name is corrected.
    void scriptBothDialogs(ScriptedUser& user) {
        user.key(xbeK_TAB).key(xbeK_TAB).key(xbeK_END).type("D").key(xbeK_F10);
        user.key(xbeK_TAB).key(xbeK_END).type("-Schmidt").key(xbeK_PGDN);
        user.install();
    }
    double copies = 0, invoice = 0;
};

TEST_F(CharSheetTest, HpPrintsTwoCopiesWithCorrectedValues) {
    ScriptedUser user;
    scriptBothDialogs(user);
    Value total = print();
    EXPECT_TRUE(user.done());
    ASSERT_TRUE(total.isNum());
    EXPECT_DOUBLE_EQ(total.n(), 178.5);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(invoice, 0);
    const std::string copy = at(2, 10) + in("2", "Rechnung") +                    // font 3
                             at(3, 10) + in("1", "Müller-Schmidt"_cp) +           // value in font 2
                             at(4, 5) + in("N", "Sarg") + at(4, 40) + in("N", "  119.00") +
                             at(5, 5) + in("N", "Blumen") + at(5, 40) + in("N", "   59.50") +
                             at(7, 30) + in("N", "Summe:") + in("N", "  178.50") +  // grand total so far
                             at(8, 30) + in("N", "   28.50") +                     // VAT of the group
                             at(9, 5) + in("N", "inkl. MwSt") +                   // kept: cMwstjn "j"
                             at(10, 5) + in("N", "Kennung:") + in("N", "ABCD") +
                             "\f" +                                               // row kind "Z"
                             "\f" + at(3, 3) + in("N", "Zweite Seite") +          // page code "B"
                             "\f";
    EXPECT_EQ(readFile("drucker1.prn"), copy + copy);
    // A parameter row overwrites an existing variable, also a global one.
    EXPECT_EQ(str("cKenn"), "ABCD");
    EXPECT_EQ(dev::Devices::instance().printTarget(), "");
    EXPECT_TRUE(dev::Devices::instance().consoleOn());
}

TEST_F(CharSheetTest, EpsonMovesTheHeadWithLineEndsAndBlanks) {
    vars::assign("cDrucker", Value("EP"));
    ScriptedUser user;
    user.key(xbeK_F10).key(xbeK_F10).install();
    print();
    const std::string norm = esc("n");
    auto text = [&](const std::string& font, const std::string& t) { return esc(font) + t + norm; };
    const std::string copy = "\r\n\r\n" + std::string(10, ' ') + text("w", "Rechnung") +
                             "\r\n" + std::string(10, ' ') + text("q", "Müller"_cp) +
                             // each record first moves the counters a line down, then row -1
                             "\r\n" + std::string(5, ' ') + text("n", "Sarg") + std::string(40 - 9, ' ') +
                             text("n", "  119.00") +
                             "\r\n" + std::string(5, ' ') + text("n", "Blumen") + std::string(40 - 11, ' ') +
                             text("n", "   59.50") +
                             "\r\n\r\n" + std::string(30, ' ') + text("n", "Summe:") + text("n", "  178.50") +
                             "\r\n" + std::string(30, ' ') + text("n", "   28.50") +
                             "\r\n" + std::string(5, ' ') + text("n", "inkl. MwSt") +
                             "\r\n" + std::string(5, ' ') + text("n", "Kennung:") + text("n", "ABC") +
                             "\f\f\r\n\r\n\r\n   " + text("n", "Zweite Seite") + "\f";
    EXPECT_EQ(readFile("drucker1.prn"), copy + copy);
}

TEST_F(CharSheetTest, WindowsCodePageAndThePortOfTheSetting) {
    vars::assign("cLPT", Value("LPT3"));
    ScriptedUser user;
    user.key(xbeK_F10).key(xbeK_F10).install();
    print("P", "A");
    const std::string out = readFile("drucker3.prn");
    EXPECT_NE(out.find(in("1", "M\xFCller")), std::string::npos);
    EXPECT_FALSE(std::ifstream("drucker1.prn").good());
}

TEST_F(CharSheetTest, ListModeWritesTextAndValueOfEveryRow) {
    ScriptedUser user;
    user.key(xbeK_F10).key(xbeK_F10).install();
    Value total = print("S");
    EXPECT_DOUBLE_EQ(total.n(), 0);
    const std::string list = readFile("blattdr.txt");
    EXPECT_EQ(list.substr(0, 4 + 10 + 9), "\r\n\r\n" + std::string(10, ' ') + "Rechnung ");
    for (const std::string& s : std::vector<std::string>{"Müller"_cp, " text", " betrageu", "Summe: &nGS",
                                                         " &(nMSum)", "inkl. MwSt ", "Folgeseite ", "Zweite Seite "})
        EXPECT_NE(list.find(s), std::string::npos) << s;
    EXPECT_EQ(list.find('\x1B'), std::string::npos);
    EXPECT_EQ(list.find('\f'), std::string::npos);
}

TEST_F(CharSheetTest, EscInEitherDialogPrintsNothing) {
    for (int dialog = 0; dialog < 2; ++dialog) {
        SCOPED_TRACE(dialog);
        ScriptedUser user;
        if (dialog == 1) user.key(xbeK_F10);
        user.key(xbeK_ESC).install();
        ws().select(13);
        EXPECT_TRUE(print().isNil());
        EXPECT_TRUE(user.done());
        EXPECT_FALSE(std::ifstream("drucker1.prn").good());
        EXPECT_EQ(ws().currentArea(), 13);
        EXPECT_FALSE(area(20).used());
        EXPECT_EQ(copies, dialog == 0 ? 7 : 2);
    }
}

TEST_F(CharSheetTest, EmptyParameterTablePrintsOneCopyWithoutSentences) {
    makeTable("Bl_tp", sheetFields(), {});
    ScriptedUser user;
    user.key(xbeK_F10).key(xbeK_F10).install();
    print();
    const std::string out = readFile("drucker1.prn");
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(out.find("inkl. MwSt"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 3);
}

// Rules are drawn on the Windows path only; a row whose text or value is one prints nothing,
// and the rows after it keep the spacing the Windows path gives them (a rule takes its row).
TEST_F(CharSheetTest, RulesAreLeftOutOnTheCharacterPrinter) {
    makeTable("Bl_t", sheetFields(),
              {sheetRow("", "t", "", "Rechnung", 3, "", "", 0, 2, 10), sheetRow("", "t", "", "%900", 1, "", "", 0, 2.75, 10),
               sheetRow("", "t", "", "|300", 1, "", "", 0, 0, 0),
               sheetRow("", "t", "", "", 0, "", "&IIF(.T., '%230', NIL)", 1, -1, 40),
               sheetRow("", "t", "", "Ende", 1, "", "", 0, -1, 5)});
    makeTable("Bl_tp", sheetFields(), {});
    ScriptedUser user;
    user.key(xbeK_F10).key(xbeK_F10).install();
    print();
    EXPECT_EQ(readFile("drucker1.prn"), at(2, 10) + in("2", "Rechnung") + at(4, 5) + in("N", "Ende") + "\f");
}

// A port that ports.txt does not set up prints into a file of its name; the clerk is told
// which file. A port set up as a file (LPT1 above) is meant to be one and prints silently.
TEST_F(CharSheetTest, APrintIntoAFileForWantOfAPortSaysWhereItLies) {
    vars::assign("cLPT", Value("LPTX"));
    std::string shown;
    ScriptedUser user;
    user.key(xbeK_F10).key(xbeK_F10);
    user.check([&] { shown = modalText(); }).answer(XBPMB_RET_OK).install();
    print();
    EXPECT_TRUE(user.done());
    EXPECT_EQ(shown, "Für den Anschluss LPTX ist kein Drucker eingerichtet (ports.txt). Der Druck steht in der "_cp
                     "Datei " + dir() + "/LPTX.|");
    EXPECT_NE(readFile("LPTX").find("Rechnung"), std::string::npos);
}

TEST_F(CharSheetTest, MissingSheetOrPrinterTableIsReported) {
    ScriptedUser user;
    user.answer(XBPMB_RET_OK).install();
    EXPECT_TRUE(print("P", "O", "Bl_fehlt").isNil());
    EXPECT_TRUE(user.done());
    EXPECT_FALSE(std::ifstream("drucker1.prn").good());
    EXPECT_EQ(ws().currentArea(), 13);
}

}  // namespace zev::sheets::test

namespace zev::sheets::test {

// The classic group printer alone: placement from the printer counters, an absolute column 0,
// an empty value that takes no place, a font slot beyond the seven, sums, VAT and invoices.
TEST_F(CharSheetTest, ClassicGroupPlacesFromTheCountersAndSums) {
    vars::declarePublic("aSchrift", Value::array({Value("N"), Value("1"), Value("2"), Value("B"), Value("I"),
                                                  Value("L"), Value("U")}));
    vars::declarePublic("cDRnorm", Value("N"));
    vars::declarePublic("nPoffX", Value(0));
    vars::declarePublic("nPoffY", Value(0));
    vars::assign("nPpZ", Value(50));
    vars::assign("nPpS", Value(30));
    PrivateFrame frame;
    frame.declare("lFremd", Value(false));
    frame.declare("nMSum", Value(0));
    auto row = [](const char* seite, const char* feld, int ffont, double zeile, double spalte) {
        return Value::array(sheetRow(seite, "1", "", "", 0, "13", feld, ffont, zeile, spalte));
    };
    const Value aRep = Value::array({row("r", "text", 1, -1, 5), row("r", "betrageu*0", 2, 0, 0),
                                     row("R", "betrageu", 9, 0, 0)});
    const std::string cp = "O";
    dev::Devices& d = dev::Devices::instance();
    d.setPrinterEcho(true);
    d.setConsole(false);
    ASSERT_TRUE(d.setPrintTarget("gruppe.prn"));
    EXPECT_DOUBLE_EQ(RepDruck1(aRep, "1", "13", cp, 0, "R"), 178.5);
    EXPECT_TRUE(vars::get("lFremd").l());
    EXPECT_DOUBLE_EQ(vars::get("nMSum").n(), 28.5);
    EXPECT_EQ(ws().currentArea(), 13);
    EXPECT_EQ(area(13).recNo(), 1u);
    EXPECT_DOUBLE_EQ(RepDruck1(aRep, "1", "13", cp, 1, "R"), 10);  // supplementary invoice 1
    EXPECT_FALSE(vars::get("lFremd").l());
    d.setPrintTarget("");
    EXPECT_EQ(readFile("gruppe.prn"),
              esc("*p50Y") + esc("*p150X") + in("N", "Sarg") + esc("*p50Y") + esc("*p270X") + esc("*p50Y") +
                  esc("*p0X") + esc("*p100Y") + esc("*p150X") + in("N", "Blumen") + esc("*p100Y") + esc("*p330X") +
                  esc("*p100Y") + esc("*p0X") + esc("*p150Y") + esc("*p150X") + in("N", "Nachrechnung") +
                  esc("*p150Y") + esc("*p510X") + esc("*p150Y") + esc("*p0X"));
}

}  // namespace zev::sheets::test
