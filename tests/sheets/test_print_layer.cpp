// The character-grid print layer: the character printer on port "LPT1" through ports.txt, the
// console in mode "S", the readiness question, and the Windows branch through the PDF printer.
#include <sys/stat.h>

#include <QRegularExpression>
#include <cstdio>
#include <filesystem>

#include "char_fixture.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/gra/recorder.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/scripted.h"
#include "sheets/print_layer.h"
#include "start/sage.h"

namespace zev::sheets::test {

using namespace zev::literals;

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
    EXPECT_EQ(readFile("lpt1.prn"), "\r\n\r\n     Hallo  Welt\f\r\n        12.50\r\n\r\n  01.03.2024");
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

namespace {

// Output of a program the test runs (fixed arguments, quoted).
std::string run(const std::vector<std::string>& args) {
    std::string cmd;
    for (const auto& a : args) cmd += "'" + a + "' ";
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
    return out;
}

struct Word {
    std::string text;
    int page = 0;
    double xMin = 0, yMax = 0;  // points from the upper left corner of the page
};

// The words of a PDF with their pages and boxes (pdftotext -bbox).
std::vector<Word> pdfWords(const std::string& pdf) {
    const QString html = QString::fromStdString(run({"pdftotext", "-bbox", pdf, "-"}));
    std::vector<Word> out;
    int page = 0;
    QRegularExpression re(R"re(<page |<word xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        out.push_back({m.captured(3).toStdString(), page, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

std::vector<std::string> pdfFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".pdf") out.push_back(e.path().string());
    return out;
}

}  // namespace

// The Windows branch: the layer's document on the default printer, texts at text rows and
// columns in "12.COURIER NEW", a page per NeueSeite.
TEST_F(PrintLayerTest, LptaDrawsTextRowsAndColumnsOnTheDefaultPrinter) {
    gra::Recorder rec;
    rec.install();
    gra::PrinterSystem::setRecordingDefault(true);
    vars::assign("cLPT", Value("LPTA"));
    ASSERT_TRUE(Drucker_anW(2));
    EXPECT_EQ(str("cLPTSCR"), "P");
    const Value pen = Sage(Value(5), Value(10), Value("Hallo"));
    EXPECT_TRUE(NeueSeite());
    Sage(Value(5), Value(10), Value(12.5));
    Sage(Value(2500), Value(1000), Value::date(makeDate(2024, 3, 1)));  // device position
    EXPECT_TRUE(NeueSeite());  // the page end that closes a printout starts no empty page
    EXPECT_TRUE(Drucker_aus());
    gra::PrinterSystem::setRecordingDefault(false);
    EXPECT_EQ(str("cLPTSCR"), "S");
    EXPECT_FALSE(dev::Devices::instance().devicePrinter());
    ASSERT_TRUE(pen.isArray());
    EXPECT_GT(pen.at(1).n(), 0);  // behind the text
    const auto texts = rec.ofKind(gra::RecordedItem::Text);
    ASSERT_EQ(texts.size(), 3u);
    // Row 5, column 10: 47 and 25 units a row and column from the printable area (left 50,
    // bottom 50, top 2920).
    EXPECT_EQ(texts[0].text, "Hallo");
    EXPECT_EQ(texts[0].page, 1);
    EXPECT_DOUBLE_EQ(texts[0].x1, 50 + 250);
    EXPECT_DOUBLE_EQ(texts[0].y1, 2920 - 50 - 235);
    EXPECT_EQ(texts[0].font, "12.COURIER NEW");
    EXPECT_EQ(texts[1].text, "        12.50");  // a computed number: 10 places, 2 decimals
    EXPECT_EQ(texts[1].page, 2);
    EXPECT_DOUBLE_EQ(texts[1].x1, 300);
    EXPECT_EQ(texts[2].text, "01.03.2024");
    EXPECT_DOUBLE_EQ(texts[2].x1, 1000);
    EXPECT_DOUBLE_EQ(texts[2].y1, 2500);
    EXPECT_EQ(rec.ofKind(gra::RecordedItem::NewPage).size(), 1u);
    EXPECT_EQ(rec.ofKind(gra::RecordedItem::EndDoc).size(), 1u);
    // Nothing reached the character printer.
    EXPECT_FALSE(std::ifstream("lpt1.prn").good());
}

TEST_F(PrintLayerTest, LptaGivesATwoPagePdfWithTheTextsInPlace) {
    vars::assign("cLPT", Value("LPTA"));
    Drucker_anW(2);
    Sage(Value(5), Value(10), Value("Hallo"));
    Sage(Value(7), Value(2), Value("Grüße"_cp));
    NeueSeite();
    Sage(Value(5), Value(10), Value("Seite2"));
    Drucker_aus();
    const auto files = pdfFiles(dir());
    ASSERT_EQ(files.size(), 1u);
    const auto words = pdfWords(files[0]);
    ASSERT_EQ(words.size(), 3u);
    const double pt = 72.0 / 254.0;  // points per 0.1 mm
    // pdftotext counts from the paper's edge; the PDF printer's printable area starts 5 mm in.
    auto expectAt = [&](const Word& w, const std::string& text, int page, double col, double row) {
        SCOPED_TRACE(text);
        EXPECT_EQ(w.text, text);
        EXPECT_EQ(w.page, page);
        EXPECT_NEAR(w.xMin, (50 + 50 + col * 25) * pt, 1.0);
        // The baseline lies row x 47 below the printable area's top; the word box ends a
        // little below it (descenders).
        const double baseline = (50 + row * 47) * pt;
        EXPECT_GT(w.yMax, baseline - 1.0);
        EXPECT_LT(w.yMax, baseline + 4.0);
    };
    expectAt(words[0], "Hallo", 1, 10, 5);
    expectAt(words[1], "Grüße", 1, 2, 7);
    expectAt(words[2], "Seite2", 2, 10, 5);
}

}  // namespace zev::sheets::test
