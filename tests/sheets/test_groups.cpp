#include "layout_fixture.h"
#include "sheets/group_records.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "sheets/sheet_layout.h"

namespace zev::sheets::test {
namespace {

using namespace zev::literals;

const char* kLineStructure =
    "AUFTRNR:N:6:0\tRN:C:1:0\tKENNZ:C:1:0\tZEILE:C:2:0\tTEXT:C:30:0\tMWST_SCHL:C:1:0\tBETRAG:N:10:2\t"
    "BETRAGEU:N:10:2\tDATUM:D:8:0\n";

// Case 1042 in area 1, its insurance entries in area 2, invoice lines of three cases in area 3.
class GroupTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        macro::setAppName("test_sheets");
        makeTables({{"best", "AUFTRNR:N:6:0\tNAME:C:20:0\n1042\tMeyer\n"},
                    {"vv", "AUFTRNR:N:6:0\tNAME1:C:20:0\tBEZ_BETREU:N:10:2\n#index xvvauf str(auftrnr,6,0)\n"
                           "1041\tFremd\t1\n1042\tAOK\t300\n1042\tAllianz\t200.5\n1043\tAnders\t7\n"},
                    {"auftr", std::string(kLineStructure) + "#index xaufauf str(auftrnr,6,0)+kennz+zeile\n" +
                                  "1041\t \t1\t 1\tAnderer Fall\t3\t0\t99\t20240101\n"
                                  "1042\t \t1\t 1\tSarg\t3\t0\t119\t20240102\n"
                                  "1042\t0\t1\t 2\tUrne\t1\t0\t50\t20240103\n"
                                  "1042\t1\t1\t 3\tNachtrag\t3\t0\t30\t20240104\n"
                                  "1042\t \t2\t 4\tGebuehr\t0\t0\t25.5\t20240105\n"
                                  "1042\t \t1\t 5\tNull\t3\t0\t0\t20240106\n"
                                  "1043\t \t1\t 1\tDanach\t3\t0\t5\t20240107\n"}});
        open(1, "best");
        open(2, "vv", {"xvvauf"});
        open(3, "auftr", {"xaufauf"});
        rdd::workspace().select(1);
    }
    void TearDown() override { LayoutTest::TearDown(); }

    // An invoice: line group 1 (text, amount), its sum and VAT, line group 2, the grand total.
    static Value invoice() {
        return rows({T("Rechnung", 1, 10, 1),
                     R("r", "1", "", 0, "3", Value("text"), 1, -1, 5),
                     R("R", "1", "", 0, "3", Value("betrageu"), 1, 0, 40),
                     R("", "t", "Summe 1: ", 1, "", Value("&nS1"), 1, -1, 5),
                     R("", "t", "MwSt: ", 1, "", Value("&nMSum"), 1, -1, 5),
                     T("In Ihrem Namen und für Ihre Rechnung vorgelegt:"_cp, 1, -1, 5),
                     R("r", "2", "", 0, "3", Value("text"), 1, -1, 5),
                     R("R", "2", "", 0, "3", Value("betrageu"), 1, 0, 40),
                     R("", "t", "Gesamt: ", 1, "", Value("&nGS"), 1, -1, 5)});
    }
    std::vector<std::string> allTexts() const {
        std::vector<std::string> out;
        for (const auto& t : texts()) out.push_back(t.text);
        return out;
    }
};

TEST_F(GroupTest, LineGroupsPrintTheLinesOfTheirKindAndInvoiceWithSumsAndVat) {
    SheetCanvas c = printerCanvas();
    Value sheet = invoice();
    Blatt_Aufbau(c, sheet);
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{
                              "Rechnung", "Sarg", "  119.00", "Urne", "   50.00", "Null", "Summe 1:", "  169.00",
                              "MwSt:", "   19.00", "In Ihrem Namen und für Ihre Rechnung vorgelegt:"_cp, "Gebuehr",
                              "   25.50", "Gesamt:", "  194.50"}));
    EXPECT_EQ(text("Sarg")->y1, yOfRow(11));
    EXPECT_EQ(text("Sarg")->x1, xOfCol(5));
    EXPECT_EQ(text("  119.00")->y1, yOfRow(11));
    EXPECT_EQ(text("  119.00")->x1, xOfCol(40));
    EXPECT_EQ(text("Null")->y1, yOfRow(13));
    EXPECT_EQ(vars::get("nS1").n(), 169);
    EXPECT_EQ(vars::get("nS2").n(), 25.5);
    EXPECT_EQ(vars::get("nGS").n(), 194.5);
    // the detail area stays where it stood, the caller's area is selected again
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    EXPECT_EQ(area(3).recNo(), 1u);
}

TEST_F(GroupTest, OutsideGroupIsSkippedWithoutOutsideLinesOnTheInvoice) {
    vars::assign("nt", Value(1));
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, invoice());
    endDoc(c);
    EXPECT_NE(text("Nachtrag"), nullptr);
    EXPECT_EQ(text("Sarg"), nullptr);
    EXPECT_EQ(text("Gebuehr"), nullptr);
    EXPECT_EQ(vars::get("nS2").n(), 0);
    EXPECT_EQ(text("   30.00")->y1, yOfRow(11));
    EXPECT_EQ(vars::get("nGS").n(), 30);  // the sheet ends with a group: its sum counts
}

TEST_F(GroupTest, VatShareIsUnroundedAndOnlyForTheFullRateKey) {
    vars::assign("zschl_voll", Value(16.0));
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({R("r", "1", "", 0, "3", Value("text"), 0, -1, 5), R("R", "1", "", 0, "3", Value("betrageu"), 0, 0, 40),
                          R("", "t", "", 0, "", Value("&Str(nMSum, 12, 6)"), 1, 1, 1)}));
    endDoc(c);
    EXPECT_EQ(texts()[0].text, "   16.413793");
}

TEST_F(GroupTest, ListGroupPrintsEveryDetailRecordOfTheCase) {
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({T("Versicherungen", 1, 5, 1), R("v", "v", "", 0, "2", Value("name1"), 1, -1, 3),
                          R("V", "v", "", 0, "2", Value("bez_betreu"), 1, 0, 30),
                          R("", "t", "Summe: ", 1, "", Value("&nSv"), 1, -1, 3)}));
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{"Versicherungen", "AOK", "  300.00", "Allianz", "  200.50",
                                                    "Summe:", "  500.50"}));
}

// A window may leave the lines or the insurance entries on another index; the groups and the
// VAT share still find the case by its order number and leave that index active. The other
// index puts the orders in reverse, so a seek in it finds no order at all.
TEST_F(GroupTest, TheCaseIsFoundWhateverIndexItsTablesWereLeftOn) {
    area(2).createIndex("xvv_r", "str(999999-auftrnr,6,0)");
    area(3).createIndex("xauf_r", "str(999999-auftrnr,6,0)+kennz+zeile");
    struct Walk {
        const char* name;
        int leftOnOtherIndex;
        std::function<void(SheetCanvas&)> print;
        std::vector<std::string> texts;
    };
    const Walk walks[] = {
        {"invoice lines", 3, [](SheetCanvas& c) { Blatt_Aufbau(c, invoice()); },
         {"Rechnung", "Sarg", "  119.00", "Urne", "   50.00", "Null", "Summe 1:", "  169.00", "MwSt:", "   19.00",
          "In Ihrem Namen und für Ihre Rechnung vorgelegt:"_cp, "Gebuehr", "   25.50", "Gesamt:", "  194.50"}},
        {"insurance entries", 2,
         [](SheetCanvas& c) {
             Blatt_Aufbau(c, rows({R("v", "v", "", 0, "2", Value("name1"), 1, -1, 3),
                                   R("V", "v", "", 0, "2", Value("bez_betreu"), 1, 0, 30)}));
         },
         {"AOK", "  300.00", "Allianz", "  200.50"}},
        {"VAT share of the lines", 3,
         [](SheetCanvas& c) {
             Blatt_Aufbau(c, rows({R("", "t", "", 0, "", Value("&Str(MwstAnteil('3', 0, '3', 19), 8, 2)"), 1, 1, 1)}));
         },
         {"   19.00"}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        recorder_.clear();
        for (int n : {2, 3}) area(n).setOrder(n == w.leftOnOtherIndex ? 2 : 1);
        SheetCanvas c = printerCanvas();
        w.print(c);
        endDoc(c);
        EXPECT_EQ(allTexts(), w.texts);
        EXPECT_EQ(area(w.leftOnOtherIndex).order(), 2);
    }
}

TEST_F(GroupTest, WorkCopyLinesBelowABlankLineArePrinted) {
    makeTables({{"w13", std::string(kLineStructure) + "1042\t \t1\t 1\tErste\t3\t0\t10\t\n"
                                                          "0\t\t\t\t\t\t0\t0\t\n"
                                                          "1042\t \t1\t 3\tDritte\t3\t0\t20\t\n"
                                                          "1041\t \t1\t 4\tFremd\t3\t0\t40\t\n"
                                                          "0\t\t\t\t\t\t0\t0\t\n"}});
    open(13, "w13");
    area(13).goTo(3);
    rdd::workspace().select(1);
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({R("r", "1", "", 0, "13", Value("text"), 1, -1, 5), R("R", "1", "", 0, "13", Value("betrageu"), 1, 0, 40)}));
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{"Erste", "   10.00", "Dritte", "   20.00"}));
    EXPECT_EQ(vars::get("nS1").n(), 30);
    EXPECT_EQ(area(13).recNo(), 3u);
}

TEST_F(GroupTest, AmountsOfZeroAreNotDrawnAndTooWideOnesAreAsterisks) {
    makeTables({{"w13", std::string(kLineStructure) + "1042\t \t1\t 1\tA\t0\t0\t0\t\n1042\t \t1\t 2\tB\t0\t0\t123456.78\t\n"}});
    open(13, "w13");
    rdd::workspace().select(1);
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({R("r", "1", "", 0, "13", Value("text"), 1, -1, 5), R("R", "1", "", 0, "13", Value("betrageu"), 1, 0, 40)}));
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{"A", "B", "********"}));
    EXPECT_DOUBLE_EQ(vars::get("nS1").n(), 123456.78);
}

TEST_F(GroupTest, AnEmptyValueTakesNoPlaceAndMovesOneColumn) {
    makeTables({{"w13", std::string(kLineStructure) + "1042\t \t1\t 1\t\t0\t0\t10\t\n"}});
    open(13, "w13");
    rdd::workspace().select(1);
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({T("Kopf", 1, 10, 1), R("r", "1", "", 0, "13", Value("text"), 2, -1, 5),
                          R("R", "1", "", 0, "13", Value("betrageu"), 1, 0, 0)}));
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{"Kopf", "   10.00"}));
    EXPECT_EQ(text("   10.00")->y1, yOfRow(10));
    EXPECT_EQ(text("   10.00")->x1, xOfCol(6));  // behind "Kopf" and one column further
}

TEST_F(GroupTest, OverflowDrawsSubtotalContinuationRowsAndCarryForward) {
    vars::assign("cZeiMax", Value("12"));
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({T("Rechnung", 1, 10, 1),
                          R("r", "1", "", 0, "3", Value("text"), 1, -1, 5),
                          R("R", "1", "", 0, "3", Value("betrageu"), 1, 0, 40),
                          T("Fortsetzung folgt", 1, 70, 5, "2"),
                          R("2", "Z", "", 0, "", Value(""), 0, 0, 0),
                          R("2", "t", "Seite ", 1, "", Value("&nSeitNr"), 1, 2, 1),
                          T("Ende", 1, -2, 5)}));
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{"Rechnung", "Sarg", "  119.00", "Urne", "   50.00",
                                                    "Zwischensumme     169.00", "Fortsetzung folgt", "Seite",
                                                    "    2.00", "Übertrag          169.00"_cp, "Null", "Ende"}));
    EXPECT_EQ(text("Zwischensumme")->y1, yOfRow(15));
    EXPECT_EQ(text("Zwischensumme")->x1, xOfCol(50));
    EXPECT_EQ(text("Zwischensumme")->page, 1);
    EXPECT_EQ(text("Fortsetzung")->page, 1);
    EXPECT_EQ(text("Fortsetzung")->y1, yOfRow(70));
    EXPECT_EQ(text("Seite")->page, 2);
    EXPECT_EQ(text("Seite")->y1, yOfRow(2));
    EXPECT_EQ(text("Übertrag"_cp)->y1, yOfRow(4));
    EXPECT_EQ(text("Übertrag"_cp)->x1, xOfCol(50));
    EXPECT_EQ(text("Null")->y1, yOfRow(6));
    EXPECT_EQ(text("Null")->x1, xOfCol(5));
    EXPECT_EQ(text("Null")->page, 2);
    EXPECT_EQ(pagesPrinted(), 2);
}

TEST_F(GroupTest, FilteredSectionListsMatchingRecordsWithColumnSums) {
    area(3).setFilter(Value(macro::compileBlock("kennz == '1'")), "kennz == '1'");
    area(3).goTo(2);
    rdd::workspace().select(1);
    SheetCanvas c = printerCanvas();
    Blatt_Aufbau(c, rows({R("k", "1", "", 0, "3", Value("text"), 1, -1, 5),
                          R("k", "1", "", 0, "3", Value("betrageu"), 1, 0, 30),
                          R("k", "1", "", 0, "3", Value("datum"), 1, 0, 40),
                          R("K", "2", "auftrnr == Val(cAuf) .AND. rn $ ' 0'", 0, "3", Value("zeile"), 1, 0, 55),
                          R("", "t", "", 0, "", Value("&aS2[2]"), 1, -1, 5),
                          R("", "t", "", 0, "", Value("&aS2[3]"), 1, -1, 5),
                          R("", "t", "", 0, "", Value("&aS2[4]"), 1, -1, 5)}));
    endDoc(c);
    EXPECT_EQ(allTexts(), (std::vector<std::string>{"Sarg", "  119.00", "02.01.2024", " 1", "Urne", "   50.00",
                                                    "03.01.2024", " 2", "Null", "06.01.2024", " 5", "Gebuehr",
                                                    "   25.50", "05.01.2024", " 4", "  194.50", "D", "   12.00"}));
    // the earlier filter and record are back
    EXPECT_EQ(area(3).filterText(), "kennz == '1'");
    EXPECT_EQ(area(3).recNo(), 2u);
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
}

TEST_F(GroupTest, EmptyConditionPassesEveryRecordAndNoMatchGivesZeros) {
    struct Case {
        std::string condition;
        size_t drawn;
        double sum;
    };
    for (const Case& k : {Case{"", 7, 328.5}, Case{"auftrnr == 9999", 0, 0}}) {
        recorder_.clear();
        SheetCanvas c = printerCanvas();
        Blatt_Aufbau(c, rows({R("k", "3", "", 0, "3", Value("text"), 1, -1, 5),
                              R("K", "3", k.condition, 0, "3", Value("betrageu"), 0, 0, 30),
                              R("", "t", "", 0, "", Value("&Str(Len(aS3), 1) + Str(aS3[1], 2) + Str(aS3[2], 8, 2)"),
                                1, -1, 5)}));
        endDoc(c);
        ASSERT_EQ(texts().size(), k.drawn + 1) << k.condition;
        EXPECT_EQ(texts().back().text, "2 0" + strN(k.sum, 8, 2)) << k.condition;
        EXPECT_TRUE(area(3).filterText().empty());
    }
}

}  // namespace
}  // namespace zev::sheets::test
