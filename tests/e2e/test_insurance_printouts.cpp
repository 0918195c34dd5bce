// The printouts of the insurance screen: envelopes, the power of attorney and the envelope at
// the settings' position on the character printer (the print file byte for byte, with HP
// escape sequences and without them for Epson) and on the PDF printer (read back with
// pdftotext); the insurance form once per entry with the row restored, and by Alt+G in the
// leading currency.
#include <fstream>
#include <sstream>

#include "insurance_fixture.h"
#include "platform/macro/stdlib.h"

namespace zev::e2e {
namespace {

// The bytes of positioned output on a character printer: a later row by CR LF, a later
// column by blanks.
struct Grid {
    std::string bytes;
    int row = 0, col = 0;
    Grid& at(int r, int c, const std::string& text) {
        if (r > row) {
            bytes += std::string(2 * (r - row), ' ');
            for (size_t i = bytes.size() - 2 * (r - row); i < bytes.size(); i += 2) {
                bytes[i] = '\r';
                bytes[i + 1] = '\n';
            }
            row = r;
            col = 0;
        }
        if (c > col) bytes += std::string(c - col, ' ');
        bytes += text;
        col = c + static_cast<int>(text.size());
        return *this;
    }
    std::string page() const { return bytes + "\f"; }
};

std::string pad(std::string s, size_t n = 30) {
    s.resize(n, ' ');
    return s;
}

class Printouts : public InsuranceTest {
protected:
    void SetUp() override {
        InsuranceTest::SetUp();
        appName_ = macro::appName();
        std::ofstream(dir() + "/ports.txt") << "LPT1\tfile\tlpt1.prn\n";
        setSetting("F10", Value("LPT1"));
    }
    void TearDown() override {
        macro::setAppName(appName_);  // the installation variant is the program's for the next test
        InsuranceTest::TearDown();
    }
    std::string appName_;
    std::string printFile() {
        std::ifstream in(dir() + "/lpt1.prn", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Presses a button of the insurance window of case 1042 and leaves without saving.
    void printFromScreen(const std::string& caption) {
        xbp::ScriptedUser s;
        openInsurance(s);
        pressIn(s, caption);
        s.key(27).answer(7);
        quit(s);
        runProgram(s);
    }
    static const std::string& hanseStreet() {
        static const std::string s = pad("Speicherstraße 21"_cp);
        return s;
    }
};

TEST_F(Printouts, EnvelopesPrintTheEntrysAddressAsStored) {
    printFromScreen("Kuvert klein");
    EXPECT_EQ(printFile(), Grid()
                               .at(13, 45, pad("Hanseatische Vorsorge"))
                               .at(14, 45, pad("Lebensversicherung AG"))
                               .at(15, 45, hanseStreet())
                               .at(17, 45, pad("20457 Hamburg"))
                               .page());
    printFromScreen("Kuvert groß"_cp);
    EXPECT_EQ(printFile(), Grid()
                               .at(21, 45, pad("Hanseatische Vorsorge"))
                               .at(22, 45, pad("Lebensversicherung AG"))
                               .at(23, 45, hanseStreet())
                               .at(25, 45, pad("20457 Hamburg"))
                               .page());
}

TEST_F(Printouts, TheEnvelopeAtTheSettingsPositionTurnsAnHpPrinterOnly) {
    const Grid lines = Grid()
                           .at(10, 40, pad("Hanseatische Vorsorge"))
                           .at(11, 40, pad("Lebensversicherung AG"))
                           .at(12, 40, hanseStreet())
                           .at(13, 40, pad("20457 Hamburg"));
    setSetting("F11", Value("HP"));
    printFromScreen("Adress-Kuvert");
    Grid hp;
    hp.at(0, 0, "\x1b&l1O");
    hp.at(10, 40, pad("Hanseatische Vorsorge"))
        .at(11, 40, pad("Lebensversicherung AG"))
        .at(12, 40, hanseStreet())
        .at(13, 40, pad("20457 Hamburg"))
        .at(14, 0, "\x1b&l0O");
    EXPECT_EQ(printFile(), hp.page());
    setSetting("F11", Value("EP"));
    printFromScreen("Adress-Kuvert");
    EXPECT_EQ(printFile(), lines.page());
}

TEST_F(Printouts, OnTheSystemPrinterTheEnvelopeHasNoEscapeSequences) {
    setSetting("F10", Value("LPTA"));
    setSetting("F11", Value("HP"));
    printFromScreen("Adress-Kuvert");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    for (const char* line : {"Hanseatische Vorsorge", "Lebensversicherung AG", "Speicherstraße 21", "20457 Hamburg"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("&l"), std::string::npos) << text;
    EXPECT_FALSE(std::ifstream(dir() + "/lpt1.prn").good());
}

// On the PDF printer every envelope and the power of attorney is one page, without an empty
// page after it.
TEST_F(Printouts, OnTheSystemPrinterEachPrintoutIsOnePage) {
    setSetting("F10", Value("LPTA"));
    const std::vector<std::string> captions = {"Kuvert klein", "Kuvert groß"_cp, "Adress-Kuvert", "Vollmacht"};
    xbp::ScriptedUser s;
    openInsurance(s);
    for (const std::string& c : captions) pressIn(s, c);
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
    const auto files = pdfs();
    ASSERT_EQ(files.size(), captions.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string text = pdfText(files[i]);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << captions[i] << "\n" << text;
        EXPECT_NE(text.find(i < 3 ? "Hanseatische Vorsorge" : "Else Hinrichs"), std::string::npos) << captions[i];
    }
}

TEST_F(Printouts, ThePowerOfAttorneyIsShortExceptUnderKavelx) {
    printFromScreen("Vollmacht");
    EXPECT_EQ(printFile(), Grid()
                               .at(19, 30, "Else Hinrichs")
                               .at(21, 30, "Kirchstraße 15, 29575 Tolde"_cp)
                               .at(27, 12, formatDate(today(), "dd.mm.yyyy"))
                               .page());
    macro::setAppName("kavelx");
    printFromScreen("Vollmacht");
    EXPECT_EQ(printFile(), Grid()
                               .at(10, 6, pad("Hanseatische Vorsorge"))
                               .at(11, 6, pad("Lebensversicherung AG"))
                               .at(12, 6, hanseStreet())
                               .at(14, 6, pad("20457 Hamburg"))
                               .at(22, 52, "14.12.2026")
                               .at(29, 23, "meiner Mutter")
                               .at(31, 23, "Frau Else Hinrichs")
                               .at(33, 16, "16.06.1930")
                               .at(33, 48, pad("Tolde"))
                               .at(35, 16, "14.12.2026")
                               .at(35, 48, pad("Tolde"))
                               .at(37, 6, "Todesursache: " + pad("Altersschwäche"_cp))
                               .at(41, 6, "Hanseatische Vorsorge")
                               .at(42, 6, "Lebensversicherung AG")
                               .at(51, 11, "Tochter")
                               .page());
}

TEST_F(Printouts, OneFormPerEntryAndTheRowIsRestored) {
    setSetting("F10", Value("LPTA"));
    addEntries(1042, {{"2", "SKTOL", 500.0}, {"3", "WESER", 700.0}});
    xbp::ScriptedUser s;
    openInsurance(s);
    goToRow(s, 2);
    pressIn(s, "Drucken");
    for (int i = 0; i < 3; ++i) {
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
    }
    s.check([] {
        EXPECT_EQ(topTitle(), kTitle1042);
        EXPECT_EQ(copy().recNo(), 2u);
        EXPECT_EQ(rdd::workspace().currentArea(), 12);
    });
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
    const auto files = pdfs();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_NE(pdfText(files[0]).find("Hanseatische Vorsorge"), std::string::npos);
    EXPECT_NE(pdfText(files[1]).find("Kasse SKTOL"), std::string::npos);
    EXPECT_NE(pdfText(files[2]).find("Kasse WESER"), std::string::npos);
}

// Only rows that name an insurer get a form: not a new row given a code that names no
// insurer (the list left with Esc), nor a removed entry; Alt+G on such a row says why.
TEST_F(Printouts, RowsWithoutInsurerGetNoForm) {
    setSetting("F10", Value("LPTA"));
    addEntries(1042, {{"2", "SKTOL", 500.0}});
    xbp::ScriptedUser s;
    openInsurance(s);
    removeRow(s, 2);
    pressIn(s, "Neu");
    typeInto(s, "VERSKZ", "zzz", 13);  // behind the last code: the list takes nothing
    s.key(27);
    s.check([] {
        EXPECT_EQ(copy().recNo(), 3u);
        EXPECT_EQ(rowText("VERSKZ"), "zzz");
    });
    s.key(xbp::altKey('G'));
    s.check([] { EXPECT_EQ(topText(), "In dieser Zeile steht kein Versicherer.|"); });
    s.answer(1);
    pressIn(s, "Drucken");
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(topTitle(), kTitle1042); });  // no second form
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
    const auto files = pdfs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(pdfText(files[0]).find("Hanseatische Vorsorge"), std::string::npos);
}

TEST_F(Printouts, AltGPrintsTheFormOfTheRowShownInTheLeadingCurrency) {
    setSetting("F10", Value("LPTA"));
    setSetting("DMEU", Value("D"));
    addEntries(1042, {{"2", "SKTOL", 500.0}});
    xbp::ScriptedUser s;
    openInsurance(s);
    goToRow(s, 2);
    s.key(xbp::altKey('G'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    for (const char* part : {"Kasse SKTOL", "Erstattungsbetrag DM: 977,92", "Geboren am: 16.06.1930 in Tolde"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

}  // namespace
}  // namespace zev::e2e
