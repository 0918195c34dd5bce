// Mask push buttons and their ButtonPrograms, and the leave expressions of "k" rows: both run
// with the dialog's record written before and re-read after.
#include "editctl/xbpget.h"
#include "mask_fixture.h"
#include "masks/mpbutton.h"
#include "masks/pbuttprog.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/xbp/keys.h"

namespace zev::masks::test {
namespace {

using editctl::XbpGet;

class ButtonTest : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        for (const char* n : {"nCount", "nBlock", "nLeave"}) vars::declarePublic(n, Value(0));
        vars::declarePublic("cSeen", Value(""));
        makeCustomers();
    }
    static std::shared_ptr<XbpGet> getAt(const DialogFFPtr& m, size_t i) {
        return std::dynamic_pointer_cast<XbpGet>(partAt(m->SingleZeile, i));
    }
    static xbp::XbpPtr buttonAt(const DialogFFPtr& m, size_t i) { return partAt(m->DruckKnopf, i); }
};

TEST_F(ButtonTest, LeaveExpressionRunsOnlyAfterAChangeBetweenWriteAndRead) {
    makeMask("s_k", {areaRow(1, 0, 0, 560, 360), getRow(2, "C", "NAME", 1, 1), getRow(3, "C", "VORNAME", 2, 2),
                     ruleRow(4, "k", "NAME",
                             "(nLeave := nLeave + 1, cSeen := kunden->NAME, kunden->VORNAME := 'Geaendert')")});
    openCustomers();
    auto dlg = makeDialog();
    auto m = buildMask(dlg, "s_k", 0, 299);
    auto name = getAt(m, 1), first = getAt(m, 2);
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .check([&] { xbp::SetAppFocus(first); })
        .check([&] {
            EXPECT_EQ(vars::get("nLeave").n(), 0);  // left unchanged: nothing runs
            EXPECT_EQ(name->colorBG(), 0);          // but the field is coloured back
            xbp::SetAppFocus(name);
        })
        .type("Neu")
        .check([&] { xbp::SetAppFocus(first); })
        .check([&] {
            EXPECT_EQ(vars::get("nLeave").n(), 1);
            EXPECT_EQ(rtrim(vars::get("cSeen").str()), "Neuer");  // written before
            EXPECT_EQ(rtrim(first->editBuffer()), "Geaendert");   // read after
            EXPECT_EQ(name->colorBG(), 0);
        });
    runScript(s);
    EXPECT_TRUE(s.done());
}

TEST_F(ButtonTest, ProgramsRunAsExpressionOrCodeBlockAroundWriteAndRead) {
    makeMask("s_p", {areaRow(1, 0, 0, 560, 360), getRow(2, "C", "NAME", 1, 1), getRow(3, "C", "VORNAME", 2, 2),
                     buttonRow(10, "Zaehlen",
                               "(nCount := nCount + 1, cSeen := kunden->NAME, kunden->VORNAME := 'Knopf', "
                               "DbSelectArea(3))", 4, 10),
                     buttonRow(11, "Block", "{|| nBlock := nBlock + 1}", 4, 110),
                     buttonRow(12, "Leer", " {|| nBlock := nBlock + 100}", 4, 210),
                     buttonRow(13, "Nichts", "", 4, 310)});
    openCustomers();
    auto dlg = makeDialog();
    auto m = buildMask(dlg, "s_p", 0, 299);
    auto name = getAt(m, 1), first = getAt(m, 2);
    PrivateFrame frame;
    frame.declare("oFocSle");  // the case window declares it for every screen
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .type("Neu")
        .click(buttonAt(m, 1))
        .check([&] {
            EXPECT_EQ(vars::get("nCount").n(), 1);
            EXPECT_EQ(rtrim(vars::get("cSeen").str()), "Neuer");
            EXPECT_EQ(rtrim(first->editBuffer()), "Knopf");
            EXPECT_EQ(rdd::workspace().currentArea(), 1);  // the program's selection is undone
            EXPECT_EQ(xbp::focusPart(), name);              // back in the field highlighted last
        })
        .click(buttonAt(m, 2))
        .click(buttonAt(m, 3))
        .click(buttonAt(m, 4))
        .check([&] {
            EXPECT_EQ(vars::get("nBlock").n(), 1);  // the blank-led block was never run
            EXPECT_EQ(xbp::focusPart(), buttonAt(m, 4));  // no program: the press did nothing
        });
    runScript(s);
    EXPECT_TRUE(s.done());
}

TEST_F(ButtonTest, AnOkCaptionWritesTheFieldsAndClosesIgnoringItsProgram) {
    makeMask("s_ok", {areaRow(1, 0, 0, 560, 360), getRow(2, "C", "NAME", 1, 1),
                      buttonRow(10, "OK", "nCount := 99", 4)});
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto m = buildMask(dlg, "s_ok", 0, 299);
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(getAt(m, 1)); }).type("Ok").click(buttonAt(m, 1));
    runScript(s);  // ends with the close event
    EXPECT_TRUE(s.done());
    EXPECT_EQ(vars::get("nCount").n(), 0);
    EXPECT_EQ(rtrim(wa.fieldGet(wa.fieldPos("NAME")).str()), "Okier");
}

TEST_F(ButtonTest, ProgramRunnerDeclaresCtAndAlwaysAnswersTrue) {
    vars::declarePublic("cText", Value(""));
    EXPECT_TRUE(PButtProg(Value(), "cText := cT"));
    EXPECT_EQ(vars::get("cText").str(), "cText := cT");  // cT holds the program while it runs
    EXPECT_FALSE(vars::exists("cT"));
    EXPECT_TRUE(PButtProg(Value(), ".F."));
    EXPECT_TRUE(Functions::call("PButtProg", {Value(), Value("{|| nBlock := 5}")}).l());
    EXPECT_EQ(vars::get("nBlock").n(), 5);
    EXPECT_THROW(PButtProg(Value(), "UnbekannteFunktion()"), RtError);
}

}  // namespace
}  // namespace zev::masks::test
