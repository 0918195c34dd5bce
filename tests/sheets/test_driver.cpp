#include "platform/base/cp850.h"
#include "sheets/sheet_driver.h"
#include "sheets_fixture.h"

namespace zev::sheets::test {
namespace {

using namespace zev::literals;

// What the stand-in preview and print job saw.
struct Seen {
    int previews = 0;
    int jobs = 0;
    std::vector<std::vector<Value>> rows;   // copies of the sheet rows at the preview
    std::vector<std::vector<Value>> params; // the parameter rows
    std::vector<std::string> fonts;
    bool notificationsSuspended = false;
    int selectedArea = 0;
    std::string sheetAlias;
    Value nAnz, nt, nPpS, nPpZ, nPoffX, nPoffY, cLPTSCR, nISum, cISum, extra;
    bool cancel = false;
};
Seen seen;

std::vector<Value> rowValues(const Value& row) { return row.arr()->items; }

void installStandIns(const char* watchVariable = "nX") {
    seen = Seen{};
    static std::string watch;
    watch = watchVariable;
    Functions::add("BPreview", [](Args& a) {
        ++seen.previews;
        for (const auto& r : a[0].arr()->items) seen.rows.push_back(rowValues(r));
        for (const auto& r : a[4].arr()->items) seen.params.push_back(rowValues(r));
        for (const auto& f : a[3].arr()->items) seen.fonts.push_back(f.str());
        seen.notificationsSuspended = rdd::workspace().area(1).notifier().suspended();
        seen.selectedArea = rdd::workspace().currentArea();
        seen.sheetAlias = vars::get("nA").str();
        for (auto [name, slot] : std::initializer_list<std::pair<const char*, Value*>>{
                 {"nAnz", &seen.nAnz}, {"nt", &seen.nt}, {"nPpS", &seen.nPpS}, {"nPpZ", &seen.nPpZ},
                 {"nPoffX", &seen.nPoffX}, {"nPoffY", &seen.nPoffY}, {"cLPTSCR", &seen.cLPTSCR},
                 {"nISum", &seen.nISum}, {"cISum", &seen.cISum}})
            *slot = vars::get(name);
        seen.extra = vars::get(watch);
        if (seen.cancel) a[0].arr()->items.clear();
        return Value();
    });
    Functions::add("BlattDruck", [](Args&) {
        ++seen.jobs;
        rdd::workspace().current().close();
        return Value(42.5);
    });
}

Value callDriver(std::vector<Value> args) {
    Args a(std::move(args));
    return BlattDRG(a);
}

// A case table in area 1 and a sheet over it.
class DriverTest : public SheetsTest {
protected:
    void SetUp() override {
        SheetsTest::SetUp();
        makePrinterTable();
        makeTables({{"best",
                     "AUFTRNR:N:6:0\tNAME:C:20:0\tBETRAG:N:10:2\tAKTIV:L:1:0\tGEB:D:8:0\n"
                     "1042\tM\xC3\xBCller\t12.5\tT\t19400317\n"}});
        open(1, "best");
        installStandIns();
    }
};

TEST_F(DriverTest, FieldAndLoadTimeExpressionRowsBecomeTextRows) {
    makeSheet("Bl_t", {
        valueRow("", "f", "Betrag", 1, "1", "betrag", 2, 3, 4),
        valueRow("", "f", "", 1, "best", "name", 3, -1, 0),
        valueRow("", "f", "", 0, "1", "aktiv", 1, -1, 0),
        valueRow("", "f", "", 0, "1", "geb", 1, -1, 0),
        valueRow("", "v", "", 1, "v", "nX := 5", 4, -1, 0),
        valueRow("", "v", "", 1, "v", "NIL", 2, -1, 0),
        valueRow("v", "v", "", 0, "v", "nX + 1", 2, -1, 0),
        valueRow("", "v", "", 0, "2", "nX + 2", 2, -1, 0),
        textRow("Ende", 1, 20, 1),
    });
    double nt = 7;
    VarCell ntCell = std::make_shared<Value>(Value(nt));
    Value r = callDriver({Value("Bl_t"), Value(""), Value(), Value(0), Value(0), Value("P"), Value("O"),
                          Value(), Value::ref(ntCell)});
    EXPECT_EQ(r.n(), 42.5);
    ASSERT_EQ(seen.rows.size(), 9u);
    auto text = [](size_t i) { return seen.rows[i][kText - 1]; };
    // field row: value as text in the field's width, in the field font; text font taken over
    for (size_t c : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u}) {
        const Value& got = seen.rows[0][c];
        Value want = std::vector<Value>{Value(""), Value("t"), Value(""), Value("     12.50"), Value(2), Value(""),
                                        Value(""), Value(0), Value(3), Value(4)}[c];
        EXPECT_TRUE(got.exactEquals(want) || (got.isNum() && want.isNum() && got.n() == want.n())) << c;
    }
    EXPECT_EQ(text(1).str(), "M\x81ller              ");  // alias as area, cp850 umlaut
    EXPECT_EQ(text(2).str(), "aktiv");                     // a logical field prints its name
    EXPECT_EQ(text(3).str(), "17.03.1940");
    EXPECT_EQ(text(4).str(), "         5");                // assignment: value printed ...
    EXPECT_EQ(seen.rows[4][kFeld - 1].str(), "nX ");       // ... name kept ...
    EXPECT_EQ(seen.extra.n(), 5);                          // ... variable set
    EXPECT_EQ(seen.rows[4][kTFont - 1].n(), 4);
    // no value at load: evaluated later by the layout, fonts unchanged
    EXPECT_EQ(seen.rows[5][kNa - 1].str(), "t");
    EXPECT_EQ(text(5).str(), "");
    EXPECT_EQ(seen.rows[5][kFeld - 1].str(), "&(NIL)");
    EXPECT_EQ(seen.rows[5][kTFont - 1].n(), 1);
    EXPECT_EQ(seen.rows[5][kFFont - 1].n(), 2);
    // list-group expression and expression rows of other areas stay for the layout
    EXPECT_EQ(seen.rows[6][kNa - 1].str(), "v");
    EXPECT_EQ(seen.rows[6][kFeld - 1].str(), "nX + 1");
    EXPECT_EQ(seen.rows[7][kNa - 1].str(), "v");
    EXPECT_EQ(seen.rows[8][kText - 1].str().substr(0, 4), "Ende");
    // Defaults: mode P, one copy, invoice 0 written back, printer table fonts and pitches
    EXPECT_EQ(seen.cLPTSCR.str(), "P");
    EXPECT_EQ(seen.nAnz.n(), 1);
    EXPECT_EQ(ntCell->n(), 0);
    EXPECT_EQ(seen.nPpZ.n(), 47);
    EXPECT_EQ(seen.nPpS.n(), 25);
    ASSERT_EQ(seen.fonts.size(), 7u);
    EXPECT_EQ(seen.fonts[0], "10.COURIER NEW");
    EXPECT_EQ(seen.fonts[6], "12.TIMES NEW ROMAN FETT KURSIV");
    EXPECT_EQ(seen.selectedArea, kSheetArea);
    EXPECT_EQ(upper(seen.sheetAlias), "BL_T");
    EXPECT_TRUE(seen.notificationsSuspended);
    // After the call: caller's area, notifications resumed, mode "S", sheet variables gone
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    EXPECT_FALSE(area(1).notifier().suspended());
    EXPECT_EQ(vars::get("cLPTSCR").str(), "S");
    EXPECT_FALSE(vars::exists("nX"));
    EXPECT_FALSE(vars::exists("cAnz"));
}

TEST_F(DriverTest, ParameterRowsSetTheirVariablesAndSettings) {
    makeSheet("Bl_t", {textRow("x", 1, 1, 1)});
    makeSheet("Bl_tp", {
        paramRow("cAnz", ""),
        paramRow("cNt", "2"),
        paramRow("cEigen", "&3*4"),
        paramRow("", "nur gelistet", "Hinweis"),
        paramRow("cNeu", "abc  "),
        paramRow("best->name", "Schulz"),
        paramRow("i11", "10.5"),
        paramRow("i30", "&'4'"),
        paramRow("cPoffX", "12"),
        paramRow("cPpS", "30"),
    });
    installStandIns("cNeu");
    VarCell ntCell = std::make_shared<Value>(Value(0));
    callDriver({Value("Bl_t"), Value(), Value(), Value(), Value(), Value(), Value(), Value(3), Value::ref(ntCell)});
    ASSERT_EQ(seen.params.size(), 10u);
    EXPECT_EQ(seen.params[2][kText - 1].n(), 12);           // "&" evaluated once, of any type
    EXPECT_EQ(seen.params[3][kPrompt - 1].str(), "Hinweis");  // empty feld: listed all the same
    EXPECT_EQ(seen.extra.str(), "abc" + std::string(67, ' '));  // text unchanged, blanks kept
    EXPECT_EQ(seen.nAnz.n(), 3);                              // empty cAnz: the copies argument
    EXPECT_EQ(seen.nt.n(), 2);
    EXPECT_EQ(ntCell->n(), 2);
    EXPECT_EQ(seen.nPoffX.n(), 12);
    EXPECT_EQ(seen.nPoffY.n(), 0);
    EXPECT_EQ(seen.nPpS.n(), 30);
    EXPECT_EQ(seen.nISum.n(), 14.5);
    EXPECT_EQ(seen.cISum.str(), "   14.50");
    // a field reference sets nothing: the table is untouched
    EXPECT_EQ(sheets::trimRight(area(1).fieldGet(area(1).fieldPos("name")).str()), "M\x81ller");
}

TEST_F(DriverTest, ModeBReadsAreasAboveTenAsTheirBaseArea) {
    makeSheet("Bl_t", {valueRow("v", "v", "", 0, "12", "x", 1, 1, 1), valueRow("v", "v", "", 0, "10", "x", 1, 1, 1),
                       valueRow("V", "1", "", 0, "13", "x", 1, 1, 1)});
    makeSheet("Bl_tp", {paramRow("cLPTSCR", "B")});
    callDriver({Value("Bl_t")});
    ASSERT_EQ(seen.rows.size(), 3u);
    EXPECT_EQ(seen.rows[0][kBereich - 1].str(), " 2");
    EXPECT_EQ(seen.rows[1][kBereich - 1].str().substr(0, 2), "10");
    EXPECT_EQ(seen.rows[2][kBereich - 1].str(), " 3");
}

TEST_F(DriverTest, CancelledPreviewReturnsNothingAndRestores) {
    makeSheet("Bl_t", {textRow("x", 1, 1, 1)});
    seen.cancel = true;
    rdd::workspace().select(1);
    Value r = callDriver({Value("Bl_t"), Value(""), Value(), Value(0), Value(0), Value("P")});
    EXPECT_TRUE(r.isNil());
    EXPECT_EQ(seen.previews, 1);
    EXPECT_EQ(seen.jobs, 0);
    EXPECT_FALSE(area(kSheetArea).used());
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    EXPECT_FALSE(area(1).notifier().suspended());
    EXPECT_EQ(vars::get("cLPTSCR").str(), "S");
}

TEST_F(DriverTest, EmptySheetPrintsNothing) {
    makeSheet("Bl_t", {});
    EXPECT_TRUE(callDriver({Value("Bl_t")}).isNil());
    EXPECT_EQ(seen.jobs, 0);
    EXPECT_FALSE(area(kSheetArea).used());
}

TEST_F(DriverTest, OneRecordPrinterTableGainsABlankRecordAndStartPitches) {
    ::unlink("drubef.dbf");
    std::ifstream in(std::string(ZEV_SOURCE_DIR) + "/install/default/drubef.txt");
    std::string structure, line, first;
    std::getline(in, structure);
    while (std::getline(in, line))
        if (!line.starts_with("#") && first.empty()) first = line;
    makeTables({{"drubef", structure + "\n" + first + "\n"}});
    makeSheet("Bl_t", {textRow("x", 1, 1, 1)});
    callDriver({Value("Bl_t")});
    ASSERT_EQ(seen.fonts.size(), 7u);
    for (const auto& f : seen.fonts) EXPECT_EQ(f, "");
    EXPECT_EQ(seen.nPpZ.n(), 47);
    EXPECT_EQ(seen.nPpS.n(), 25);
    open(5, "drubef");
    EXPECT_EQ(area(5).lastRec(), 2u);
}

TEST_F(DriverTest, MissingSheetOrPrinterTableIsReportedAndNothingPrints) {
    struct Case {
        const char* sheet;
        bool printerTable;
        std::string message;
    };
    for (const Case& c : {Case{"Bl_fehlt", true, "Formular \"Bl_fehlt\" nicht gefunden.|"},
                          Case{"Bl_t", false, "Druckertabelle drubef nicht gefunden.|"}}) {
        makeSheet("Bl_t", {textRow("x", 1, 1, 1)});
        if (!c.printerTable) ::unlink("drubef.dbf");
        installStandIns();
        xbp::ScriptedUser s;
        std::string shown;
        s.check([&] { shown = modalText(); }).answer(1);
        s.install();
        rdd::workspace().select(1);
        EXPECT_TRUE(callDriver({Value(c.sheet)}).isNil());
        xbp::ScriptedUser::uninstall();
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(seen.previews, 0);
        EXPECT_EQ(rdd::workspace().currentArea(), 1);
        EXPECT_FALSE(area(1).notifier().suspended());
        EXPECT_EQ(vars::get("cLPTSCR").str(), "S");
    }
}

TEST_F(DriverTest, SheetNamesDifferingInCaseAreTwoSheets) {
    makeSheet("BL_V", {textRow("Angebot", 1, 1, 1)});
    makeSheet("Bl_v", {textRow("Versicherung", 1, 1, 1)});
    callDriver({Value("Bl_v")});
    ASSERT_EQ(seen.rows.size(), 1u);
    EXPECT_EQ(seen.rows[0][kText - 1].str().substr(0, 12), "Versicherung");
    installStandIns();
    callDriver({Value("BL_V")});
    EXPECT_EQ(seen.rows[0][kText - 1].str().substr(0, 7), "Angebot");
}

}  // namespace
}  // namespace zev::sheets::test
