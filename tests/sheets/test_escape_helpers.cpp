// ZS_ and Fdr_: the bytes they send into the print file and the printer counters after them.
#include "char_fixture.h"
#include "sheets/escape_helpers.h"

namespace zev::sheets::test {

class EscapeTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        vars::declarePublic("nPoffX", Value(0));
        vars::declarePublic("nPoffY", Value(0));
        vars::declarePublic("cDRnorm", Value("(s0B"));
    }
    // Sequential output echoed into a print file, as the character-printer sheet print has it.
    void open() {
        d().setPrinterEcho(true);
        d().setConsole(false);
        ASSERT_TRUE(d().setPrintTarget("out.prn"));
    }
    std::string sent() {
        d().setPrintTarget("");
        return readFile("out.prn");
    }
    static dev::Devices& d() { return dev::Devices::instance(); }
    static std::string esc(const std::string& s) { return "\x1B" + s; }
};

struct ZsCase {
    double row, col, offY, offX;
    std::string bytes;
    double prow, pcol;
};

TEST_F(EscapeTest, HpPositionsInDotsAndCountsInTextUnits) {
    const std::vector<ZsCase> cases = {
        {5, 10, 0, 0, esc("*p235Y") + esc("*p250X"), 5, 10},
        {2500, 1000, 20, 30, esc("*p2520Y") + esc("*p1030X"), 53, 40},
        {12.5, 3, 0, 0, esc("*p587Y") + esc("*p75X"), 12.5, 3},
        {79.9, 200, 0, 0, esc("*p3755Y") + esc("*p5000X"), 79.9, 200},
        {80, 5, 0, 0, esc("*p80Y") + esc("*p5X"), 1, 0},
        {0.1, 0, 7, 0, esc("*p11Y") + esc("*p0X"), 0.1, 0},  // Int(4.7) = 4, offset after it
        {10000, 5, 0, 0, esc("*p****Y") + esc("*p5X"), 212, 0},
    };
    for (const ZsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        vars::assign("nPoffY", Value(c.offY));
        vars::assign("nPoffX", Value(c.offX));
        open();
        EXPECT_TRUE(ZS_(c.row, c.col));
        EXPECT_DOUBLE_EQ(d().prow(), c.prow);
        EXPECT_DOUBLE_EQ(d().pcol(), c.pcol);
        EXPECT_EQ(sent(), c.bytes);
    }
}

TEST_F(EscapeTest, HpDotPositionWithPitchZeroCountsAsRowZero) {
    vars::assign("nPpZ", Value(0));
    vars::assign("nPpS", Value(0));
    open();
    ZS_(2500, 1000);
    EXPECT_EQ(d().prow(), 0);
    EXPECT_EQ(d().pcol(), 0);
    EXPECT_EQ(sent(), esc("*p2500Y") + esc("*p1000X"));
}

TEST_F(EscapeTest, OtherPrintersMoveTheHeadWithLineEndsAndBlanks) {
    vars::assign("cDrucker", Value("EP"));
    open();
    ZS_(2, 5);          // two rows down, five blanks
    Fdr_("Ab", "");     // head now at column 7
    ZS_(2, 9);          // later column on the same row: blanks
    ZS_(2, 3);          // earlier column: back to the line start
    ZS_(235, 250);      // dots: text row 5, column 10
    EXPECT_EQ(d().prow(), 5);
    EXPECT_EQ(d().pcol(), 10);
    EXPECT_EQ(sent(), "\r\n\r\n     Ab" + esc("(s0B") + "  " + "\r   " + "\r\n\r\n\r\n          ");
}

TEST_F(EscapeTest, FdrSendsFontTextAndNormalFontCountingOnlyTheText) {
    open();
    d().setPrc(3, 10);
    Fdr_("Name   ", "(s3B");
    EXPECT_EQ(d().prow(), 3);
    EXPECT_EQ(d().pcol(), 14);
    Fdr_("  x", "");  // leading blanks print; no font escape before
    EXPECT_EQ(d().pcol(), 17);
    Fdr_("", "(s1S");  // nothing visible, counters stay
    EXPECT_EQ(d().pcol(), 17);
    EXPECT_EQ(sent(), esc("(s3B") + "Name" + esc("(s0B") + "  x" + esc("(s0B") + esc("(s1S") + esc("(s0B"));
}

TEST_F(EscapeTest, EmptyNormalFontSendsNoLoneEscape) {
    vars::assign("cDRnorm", Value(""));
    open();
    Fdr_("Text", "(s3B");
    EXPECT_EQ(sent(), esc("(s3B") + "Text");
}

TEST_F(EscapeTest, ReachableFromExpressions) {
    open();
    EXPECT_TRUE(macro::eval("ZS_(1, 2)").l());
    macro::eval("Fdr_('Hallo  ', '(s3B')");
    EXPECT_EQ(sent(), esc("*p47Y") + esc("*p50X") + esc("(s3B") + "Hallo" + esc("(s0B"));
}

}  // namespace zev::sheets::test
