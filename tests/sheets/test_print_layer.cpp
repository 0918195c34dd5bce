// The character-grid print layer: the character printer on port "LPT1" through ports.txt, the
// console in mode "S", the readiness question, and the Windows branch through the PDF printer.
#include <sys/stat.h>

#include "char_fixture.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/scripted.h"
#include "sheets/print_layer.h"
#include "start/sage.h"

namespace zev::sheets::test {

class PrintLayerTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        writeFile("ports.txt", "LPT1\tfile\tlpt1.prn\nLPT2\tfile\tlpt2.prn\n");
    }
    void TearDown() override {
        xbp::ScriptedUser::uninstall();
        CharTest::TearDown();
    }
    static dev::Devices& d() { return dev::Devices::instance(); }
};

TEST_F(PrintLayerTest, CharacterPrinterGetsPositionedTextOnLpt1WhateverThePortSays) {
    vars::assign("cLPT", Value("LPT2"));
    ASSERT_TRUE(Drucker_anW(2));
    EXPECT_TRUE(d().devicePrinter());
    Sage(Value(2), Value(5), Value("Hallo"));
    Sage(Value(2), Value(12), Value("Welt"));
    EXPECT_TRUE(NeueSeite());
    Sage(Value(1), Value(0), Value(12.5));
    Sage(Value(3), Value(2), Value::date(makeDate(2024, 3, 1)));
    EXPECT_TRUE(Drucker_aus());
    EXPECT_EQ(readFile("lpt1.prn"), "\r\n\r\n     Hallo  Welt\f\r\n" + macro::displayText(Value(12.5)) + "\r\n\r\n  01.03.2024");
    EXPECT_FALSE(std::ifstream("lpt2.prn").good());
    // Back to the screen: port closed, console on, echo off, mode unchanged.
    EXPECT_EQ(d().printTarget(), "");
    EXPECT_TRUE(d().consoleOn());
    EXPECT_FALSE(d().printerEcho());
    EXPECT_FALSE(d().devicePrinter());
    EXPECT_EQ(str("cLPTSCR"), "S");
}

TEST_F(PrintLayerTest, EchoStartRoutesSequentialOutputToThePrinter) {
    d().setPrc(7, 7);
    ASSERT_TRUE(Drucker_anW(1));
    EXPECT_EQ(d().prow(), 0);
    EXPECT_EQ(d().pcol(), 0);
    EXPECT_TRUE(d().printerEcho());
    EXPECT_FALSE(d().consoleOn());
    EXPECT_FALSE(d().devicePrinter());
    d().setPrintTarget("LPT1");
    d().qqout("abc");
    Drucker_aus();
    EXPECT_EQ(readFile("lpt1.prn"), "abc");
    EXPECT_TRUE(d().consoleOn());
}

TEST_F(PrintLayerTest, ScreenModeWritesOnTheConsole) {
    Sage(Value(4), Value(3), Value("Bildschirm"));
    EXPECT_EQ(d().printTarget(), "");
    EXPECT_FALSE(std::ifstream("lpt1.prn").good());
}

TEST_F(PrintLayerTest, PrinterNotReadyCanBeRetriedOrGivenUp) {
    ASSERT_EQ(::mkdir("lpt1.prn", 0755), 0);  // a target that cannot be written
    vars::declarePublic("funk", Value(""));
    xbp::ScriptedUser user;
    user.answer(2).install();  // "Abbrechen"
    EXPECT_FALSE(Drucker_an(2));
    EXPECT_EQ(str("funk"), "!");
    EXPECT_FALSE(d().devicePrinter());
    EXPECT_EQ(d().printTarget(), "");
    EXPECT_TRUE(user.done());

    vars::assign("funk", Value(""));
    user.answer(1).check([] { ::rmdir("lpt1.prn"); }).answer(1);  // "Wiederholen", fixed
    user.install();
    // The first answer retries while the target is still blocked; the check frees it.
    EXPECT_TRUE(Drucker_an(2));
    EXPECT_EQ(str("funk"), "");
    Sage(Value(0), Value(0), Value("ok"));
    Drucker_aus();
    EXPECT_EQ(readFile("lpt1.prn"), "ok");
}

TEST_F(PrintLayerTest, OlderStartsKeepTargetAndConsole) {
    vars::declarePublic("funk", Value(""));
    vars::assign("cLPT", Value("LPT2"));
    ASSERT_EQ(::mkdir("lpt1.prn", 0755), 0);
    xbp::ScriptedUser user;
    user.answer(xbp::XBPMB_RET_NO).install();
    EXPECT_FALSE(Drucker_anW_(2));
    EXPECT_EQ(str("funk"), "!");
    EXPECT_EQ(d().printTarget(), "LPT2");  // the port setting is selected as target
    ::rmdir("lpt1.prn");
    d().setPrintTarget("");
    ASSERT_TRUE(Drucker_an_(2));
    EXPECT_TRUE(d().devicePrinter());
    EXPECT_TRUE(d().consoleOn());
    EXPECT_TRUE(Drucker_aus_());
    EXPECT_FALSE(d().devicePrinter());
}

}  // namespace zev::sheets::test
