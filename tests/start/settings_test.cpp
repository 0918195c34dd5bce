// The settings record turned into the global settings: a table of records, each with the
// globals it must give.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "start/currency_names.h"
#include "start/globals.h"
#include "start/settings_record.h"

using namespace zev;
using namespace zev::start;
using namespace zev::literals;

namespace {

// The record the default installation ships: every field the loader reads.
SettingsRecord defaultRecord() {
    return SettingsRecord{{"schl_voll", Value::num(19, 5, 2)}, {"schl_halb", Value::num(7, 5, 2)},
                          {"faktor", Value::num(1.95583, 10, 5)}, {"dmeu", Value("E")},
                          {"loc_or_net", Value("L")},          {"system", Value("1 ")},
                          {"f08", Value("12345")},             {"f09", Value("11111")},
                          {"f10", Value("LPTA")},              {"f11", Value("HP")},
                          {"alt_or_neu", Value("n")},          {"textprog", Value("WordPad.exe ")},
                          {"comcom", Value("Command.com ")},   {"pubauf", Value("   100")}};
}

struct Expect {
    const char* var;
    Value value;
};

struct Case {
    const char* name;
    std::function<void(SettingsRecord&)> change;
    std::vector<Expect> expect;
};

void expectGlobal(const Expect& e, const char* caseName) {
    SCOPED_TRACE(std::string(caseName) + ": " + e.var);
    ASSERT_TRUE(vars::exists(e.var));
    Value got = vars::get(e.var);
    ASSERT_EQ(got.valType(), e.value.valType());
    if (e.value.isChar()) {
        EXPECT_EQ(got.str(), e.value.str());
    } else if (e.value.isNum()) {
        EXPECT_DOUBLE_EQ(got.n(), e.value.n());
    } else if (e.value.isLogical()) {
        EXPECT_EQ(got.l(), e.value.l());
    }
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vars::releaseAll();
        declareSettingsGlobals();
    }
    void TearDown() override { vars::releaseAll(); }
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"EUR leads", [](SettingsRecord&) {},
         {{"b_g", "betrageu"}, {"b_gh", "betrag"}, {"w_g", "EUR"}, {"w_gh", "DM "},
          {"r_b_2", "rechbtr2eu"}, {"r_b_2h", "rechbetr2"}, {"v_p_s", "vk_preiseu"},
          {"xdmeu", "E"}, {"zschl_voll", Value(19)}, {"xfaktor", Value(1.95583)}}},
        {"DM leads", [](SettingsRecord& r) { r.set("dmeu", "D"); },
         {{"t_l", "total"}, {"t_lh", "totaleu"}, {"w_g", "DM "}, {"w_gh", "EUR"},
          {"b_b_g", "bez_betrag"}, {"p_b_gh", "pol_betreu"}, {"u_z", "umsatz"}}},
        {"flag DM is the DM branch", [](SettingsRecord& r) { r.set("dmeu", "DM"); },
         {{"b_g", "betrag"}, {"xdmeu", "DM"}}},
        {"lower-case d is not D", [](SettingsRecord& r) { r.set("dmeu", "d"); },
         {{"b_g", "betrageu"}, {"w_g", "EUR"}}},
        {"empty flag: EUR", [](SettingsRecord& r) { r.set("dmeu", " "); },
         {{"r_s", "rechsumeu"}, {"v_m", "vers_sumeu"}, {"v_mh", "vers_sum"}}},
        {"no loc_or_net: single user", [](SettingsRecord& r) { r.drop("loc_or_net"); },
         {{"cLon", "L"}}},
        {"network flag in lower case", [](SettingsRecord& r) { r.set("loc_or_net", "n"); },
         {{"cLon", "N"}}},
        {"COM port keeps LPT1", [](SettingsRecord& r) { r.set("f10", "COM1"); },
         {{"cLPT", "LPT1"}}},
        {"Windows printer port trimmed", [](SettingsRecord& r) { r.set("f10", "LPTA    "); },
         {{"cLPT", "LPTA"}}},
        {"second port taken as it stands", [](SettingsRecord& r) { r.set("f10", "LPT2"); },
         {{"cLPT", "LPT2"}}},
        {"lower-case ep stays HP", [](SettingsRecord& r) { r.set("f11", "ep"); },
         {{"cDrucker", "HP"}}},
        {"EPSON taken whole", [](SettingsRecord& r) { r.set("f11", "EPSON  "); },
         {{"cDrucker", "EPSON"}}},
        {"empty printer kind", [](SettingsRecord& r) { r.set("f11", ""); },
         {{"cDrucker", "HP"}}},
        {"display switches 0100 blank", [](SettingsRecord& r) { r.set("f09", "0100 "); },
         {{"cFarbeBG", "0"}, {"nBezZeil", Value(1)}, {"lVorH", false}, {"lVor", true}}},
        {"display switches two lines, no preview",
         [](SettingsRecord& r) { r.set("f09", "12x00"); },
         {{"cFarbeBG", "1"}, {"nBezZeil", Value(2)}, {"lVorH", false}, {"lVor", false}}},
        {"picture sets", [](SettingsRecord&) {},
         {{"cVersBM", "1"}, {"cAdrBM", "2"}, {"cTermBM", "3"}, {"cSerieBM", "4"},
          {"cLeistBM", "5"}}},
        {"text program trimmed", [](SettingsRecord& r) { r.set("textprog", "notepad.exe    "); },
         {{"cTextprog", "notepad.exe"}, {"cComCom", "Command.com"}}},
        {"no text program, no interpreter",
         [](SettingsRecord& r) { r.drop("textprog").drop("comcom"); },
         {{"cTextprog", "WordPad.exe"}, {"cComCom", "Command.com"}}},
        {"old program type", [](SettingsRecord& r) { r.set("alt_or_neu", "Alt"); },
         {{"cProgTyp", "A"}}},
        {"lower-case a is new", [](SettingsRecord& r) { r.set("alt_or_neu", "alt"); },
         {{"cProgTyp", "n"}}},
        {"system upper-cased and read as number",
         [](SettingsRecord& r) { r.set("system", "12ä"_cp); },
         {{"cSystem", Value("12Ä"_cp)}, {"nSystem", Value(12)}}},
        {"system without digits", [](SettingsRecord& r) { r.set("system", "win"); },
         {{"cSystem", "WIN"}, {"nSystem", Value(0)}}},
        {"last order unchanged", [](SettingsRecord&) {}, {{"cPubAuf", "   100"}}},
        // The firm line of the settings is the funeral home's name on its sheets; the fixed
        // firm line of the program (cFirma) is set apart from the record.
        {"firm line trimmed",
         [](SettingsRecord& r) { r.set("firma1", "Bestattungshaus Wendhorst - Am Kirchplatz 3 - 29575 Tolde   "); },
         {{"cFirma1", "Bestattungshaus Wendhorst - Am Kirchplatz 3 - 29575 Tolde"}}},
        {"no firm line", [](SettingsRecord&) {}, {{"cFirma1", ""}}},
    };
    return c;
}

}  // namespace

TEST_F(SettingsTest, RecordsGiveTheirGlobals) {
    for (const Case& c : cases()) {
        vars::releaseAll();
        declareSettingsGlobals();
        SettingsRecord rec = defaultRecord();
        c.change(rec);
        readSettingsRecord(rec);
        bindCurrencyFieldNames(vars::get("xdmeu").str());
        for (const Expect& e : c.expect) expectGlobal(e, c.name);
    }
}

TEST_F(SettingsTest, StartValuesBeforeTheRecordIsRead) {
    for (const Expect& e : std::vector<Expect>{{"cDrucker", "HP"}, {"cLPT", "LPT1"},
                                               {"cLPTSCR", "S"}, {"nPpS", Value(25)},
                                               {"nPpZ", Value(47)}, {"cDatver", ""},
                                               {"cNetver", ""}, {"cLon", "L"},
                                               {"cPicture", "@ 99,999.99"}, {"cColor", "W"}})
        expectGlobal(e, "start");
    for (const char* none : {"zschl_voll", "xdmeu", "cFirma", "w_g", "t_lh", "cD6", "cIhr",
                             "oPrinterPS", "oFont", "cDDD0", "oBestMaske", "lVor", "lVorH"}) {
        EXPECT_TRUE(vars::exists(none)) << none;
        EXPECT_TRUE(vars::get(none).isNil()) << none;
    }
}

TEST_F(SettingsTest, DeclaringAgainKeepsValues) {
    vars::assign("cLPT", Value("LPT2"));
    declareSettingsGlobals();
    EXPECT_EQ(vars::get("cLPT").str(), "LPT2");
}

TEST_F(SettingsTest, RequiredFieldMissingIsRunTimeError) {
    for (const char* field : {"schl_voll", "faktor", "dmeu", "system", "f10", "f11", "pubauf",
                              "f08", "f09", "alt_or_neu"}) {
        SettingsRecord rec = defaultRecord();
        rec.drop(field);
        try {
            readSettingsRecord(rec);
            ADD_FAILURE() << "no error without " << field;
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().genCode, EG_NOVAR) << field;
        }
    }
}

TEST_F(SettingsTest, StatusTextIsCurrencyAndMode) {
    SettingsRecord rec = defaultRecord();
    rec.set("dmeu", "D").set("loc_or_net", "n");
    readSettingsRecord(rec);
    EXPECT_EQ(settingsStatusText(), "D/N");
}

TEST(StartGlobals, DecPublicValues) {
    vars::releaseAll();
    declareStartGlobals();
    EXPECT_DOUBLE_EQ(vars::get("upfehl").n(), 0);
    EXPECT_EQ(vars::get("schalt").str(), " ");
    EXPECT_EQ(vars::get("vara").valType(), 'C');
    EXPECT_EQ(vars::get("vara").str(), ".F.");
    EXPECT_TRUE(vars::exists("NurWindows"));
    EXPECT_TRUE(vars::get("vnetz").isNil());
    vars::releaseAll();
}
