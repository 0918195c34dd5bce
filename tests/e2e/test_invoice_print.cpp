// Printing from the invoice editor: the sheet of the unsaved work copy through the preview
// to the PDF printer.
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/macro/stdlib.h"
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

class InvoicePrintTest : public SheetPrintTest {
protected:
    // A line of the invoice changed in the editor and left unsaved, the preview opened the
    // given way, the sheet printed with F10; the text of the one PDF written.
    std::string printUnsavedLines(const std::function<void(xbp::ScriptedUser&)>& openPreview) {
        xbp::ScriptedUser s;
        s.key(xbp::altKey('X'));
        s.key(xbp::xbeK_DOWN).key(xbp::xbeK_DOWN).key(xbp::xbeK_CTRL_INS).type("1520").key(13);  // unsaved
        s.key(27);
        openPreview(s);
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
        s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u); });
        s.key(27).answer(7);
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        EXPECT_EQ(pdfs().size(), 1u);
        return pdfs().empty() ? std::string() : pdfText(pdfs()[0]);
    }
};

TEST_F(InvoicePrintTest, AltDPrintsTheUnsavedLinesOfTheWorkCopy) {
    const std::string text = printUnsavedLines([](xbp::ScriptedUser& s) { s.key(xbp::altKey('D')); });
    ASSERT_EQ(pdfs().size(), 1u);
    EXPECT_NE(text.find("Erdbestattungssarg Eiche 1650.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Kondolenzbuch 35.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Sargausstattung Decke und Kissen"), std::string::npos) << text;
    EXPECT_NE(text.find("Rechnungsbetrag 6503.80"), std::string::npos) << text;
    EXPECT_NE(text.find("(12.720,33 DM)"), std::string::npos) << text;  // the total in the other currency
    EXPECT_NE(text.find("Rechnung Nr. 1042"), std::string::npos) << text;
    // VAT per rate over both kinds of lines, the unsaved line included: 4062.80 at 19 %,
    // 215.00 at 7 %.
    EXPECT_NE(text.find("Mehrwertsteuer von 19 % in Höhe von 648,68 EUR enthalten."), std::string::npos) << text;
    EXPECT_NE(text.find("Mehrwertsteuer von 7 % in Höhe von 14,07 EUR enthalten."), std::string::npos) << text;
}

// Ctrl+D, Alt+G and the "~Druck" button of the editor open the same preview; F10 prints the
// work copy.
TEST_F(InvoicePrintTest, CtrlDAltGAndThePrintButtonOpenThePreviewOfTheUnsavedLines) {
    const std::vector<std::function<void(xbp::ScriptedUser&)>> ways = {
        [](xbp::ScriptedUser& s) { s.key(xbp::xbeK_CTRL_D); },
        [](xbp::ScriptedUser& s) { s.key(xbp::altKey('G')); },
        [](xbp::ScriptedUser& s) { s.click([] { return modalButton("Druck"); }); },
    };
    for (size_t way = 0; way < ways.size(); ++way) {
        SCOPED_TRACE(way);
        for (const std::string& f : pdfs()) std::remove(f.c_str());
        const std::string text = printUnsavedLines(ways[way]);
        ASSERT_EQ(pdfs().size(), 1u);
        EXPECT_NE(text.find("Kondolenzbuch 35.00"), std::string::npos) << text;
        EXPECT_NE(text.find("Rechnungsbetrag 6503.80"), std::string::npos) << text;
    }
}

// The invoice number set among the preview's parameters chooses what is printed: invoice 1
// under its own title without the main invoice's lines; the editor gets the number back.
TEST_F(InvoicePrintTest, TheInvoiceChosenInThePreviewIsPrinted) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X'));
    s.check([] {
        xbp::SetAppFocus(xbp::partOf(vars::get("oSleR")));
        for (int i = 0; i < 16; ++i) modalGrid()->down();  // the first empty line
    });
    s.key(25).type("1");
    s.check([] { xbp::SetAppFocus(modalGrid()); });
    s.type("1520").key(13).key(27);  // an unsaved line on invoice 1
    s.key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    // The preview opens on "Anzahl Drucke:"; the next field is "Rechnung (0-3):".
    s.key(xbp::xbeK_TAB).type("\x19" "1").key(xbp::xbeK_TAB);
    s.key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u);
        EXPECT_EQ(vars::get("nt").n(), 1.0);
    });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    EXPECT_NE(text.find("Nachtrags-Rechnung 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Kondolenzbuch 35.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Rechnungsbetrag 35.00"), std::string::npos) << text;
    EXPECT_EQ(text.find("Erdbestattungssarg Eiche"), std::string::npos) << text;
}

// WARBEX.EXE prints with the "~Druck" button on the character printer (its value dialogs,
// then the port file); Alt+D still goes through the preview onto the PDF printer.
TEST_F(InvoicePrintTest, UnderWarbexAltDPrintsThroughThePreviewAndTheButtonOnTheCharacterPrinter) {
    const std::string exe = macro::appName();
    macro::setAppName("WARBEX.EXE");
    std::ofstream("ports.txt") << "LPTA\tfile\tdrucker.prn\n";
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X')).key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u);
        EXPECT_FALSE(std::ifstream("drucker.prn").good());
    });
    s.click([] { return modalButton("Druck"); });
    s.check([] { EXPECT_EQ(topTitle(), "Felder korrigieren/eingeben"); });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(topTitle(), "Felder korrigieren/eingeben"); });
    s.key(xbp::xbeK_PGDN);
    s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u); });
    s.key(xbp::xbeK_F10);
    quit(s);
    const std::string how = runProgram(s);
    macro::setAppName(exe);
    EXPECT_EQ(how, "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    EXPECT_NE(pdfText(pdfs()[0]).find("Rechnungsbetrag 6468.80"), std::string::npos);
    std::ifstream port("drucker.prn", std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(port)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("Erdbestattungssarg Eiche"), std::string::npos) << printed;
    EXPECT_NE(printed.find("6468"), std::string::npos) << printed;
}

// A value still being typed in a cell is printed: Alt+D and the "~Druck" button end the cell
// edit first. Left without saving, the stored line keeps its amount.
TEST_F(InvoicePrintTest, AnAmountStillBeingTypedIsPrinted) {
    const std::vector<std::function<void(xbp::ScriptedUser&)>> ways = {
        [](xbp::ScriptedUser& s) { s.key(xbp::altKey('D')); },
        [](xbp::ScriptedUser& s) { s.click([] { return modalButton("Druck"); }); },
    };
    for (size_t way = 0; way < ways.size(); ++way) {
        SCOPED_TRACE(way);
        for (const std::string& f : pdfs()) std::remove(f.c_str());
        xbp::ScriptedUser s;
        s.key(xbp::altKey('X')).key(xbp::xbeK_RIGHT).key(xbp::xbeK_RIGHT).type("999");
        ways[way](s);
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
        s.check([] { EXPECT_EQ(shownVar("oSle0"), " 5817.80"); });
        s.key(27).answer(7);
        s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        ASSERT_EQ(pdfs().size(), 1u);
        const std::string text = pdfText(pdfs()[0]);
        EXPECT_NE(text.find("Erdbestattungssarg Eiche 999.00"), std::string::npos) << text;
        EXPECT_NE(text.find("Rechnungsbetrag 5817.80"), std::string::npos) << text;
        EXPECT_EQ(caseField(1042, "RECHBTR0EU").n(), 6468.80);
    }
}

// A new number of lines per page typed in the preview lays the pages out anew: the preview
// counts them, and the print holds each line once, nothing printed over anything else.
TEST_F(InvoicePrintTest, FewerLinesPerPageGiveMorePagesInThePreviewAndThePrint) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X')).key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    // "Anzahl Drucke:", "Rechnung (0-3):", "Briefkopf (BMP):", then "Zeilen je Seite:".
    s.key(xbp::xbeK_TAB).key(xbp::xbeK_TAB).key(xbp::xbeK_TAB).type("\x19" "30").key(xbp::xbeK_TAB);
    s.check([] { EXPECT_EQ(trimmed(vars::get("cZeiMax")), "30"); });
    s.key(xbp::xbeK_F10);
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const int pages = pdfPages(pdfs()[0]);
    EXPECT_EQ(pages, 2);
    const std::vector<PdfWord> words = pdfWords(pdfs()[0]);
    EXPECT_EQ(overprinted(words), std::vector<std::string>{});
    for (const PdfWord& w : words) {
        if (w.text == "Rechnungsbetrag") {
            EXPECT_EQ(w.page, pages);  // the total and the VAT lines
        }
    }
    const std::string text = pdfText(pdfs()[0]);
    EXPECT_NE(text.find("Erdbestattungssarg Eiche 1650.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Rechnungsbetrag 6468.80"), std::string::npos) << text;
    EXPECT_NE(text.find("Seiten: " + std::to_string(pages)), std::string::npos) << text;
}

// A number of lines per page too small for the sheet's head and one line is refused with a
// message naming the smallest one; the last good one stays and the field is there to correct.
// The smallest one is taken: the first page holds the head and the first line.
TEST_F(InvoicePrintTest, LinesPerPageTooFewForTheHeadAndALineAreRefused) {
    const std::string refused = "Das Blatt braucht mindestens 21 Zeilen je Seite: für seinen Kopf und eine Zeile.|"_cp;
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X')).key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_TAB).key(xbp::xbeK_TAB).key(xbp::xbeK_TAB);
    for (const char* typed : {"20", "10", "0"}) {
        s.type(std::string("\x19") + typed).key(xbp::xbeK_TAB);
        s.check([&refused] { EXPECT_EQ(topText(), refused); });
        s.answer(1);
        s.check([] {
            EXPECT_EQ(trimmed(vars::get("cZeiMax")), "52");
            auto field = std::dynamic_pointer_cast<xbp::XbpSLE>(xbp::focusPart());
            ASSERT_TRUE(field);
            EXPECT_EQ(trimmed(Value(field->editBuffer())), "52");
        });
    }
    s.type("\x19" "21").key(xbp::xbeK_TAB);
    s.check([] { EXPECT_EQ(trimmed(vars::get("cZeiMax")), "21"); });
    s.key(xbp::xbeK_F10);
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::vector<PdfWord> words = pdfWords(pdfs()[0]);
    EXPECT_EQ(overprinted(words), std::vector<std::string>{});
    bool firstLineOnPageOne = false;
    for (const PdfWord& w : words)
        if (w.text == "Erdbestattungssarg") firstLineOnPageOne = firstLineOnPageOne || w.page == 1;
    EXPECT_TRUE(firstLineOnPageOne);
}

// A long invoice of order 1045: its own services, then its outside services, appended to the
// default data, printed from the editor through the preview. Every line stands once on the
// paper, the page breaks in either group with its continuation rows, the totals stand
// together on the last page and nothing is printed over anything else. The shorter ones end
// just where the totals would reach below the page's body: the VAT statement, the total in
// the other currency, the closing line or the total itself would stand alone on a second page.
struct LongInvoice {
    int own, outside, pages;
};
std::ostream& operator<<(std::ostream& os, const LongInvoice& c) { return os << c.own << "+" << c.outside; }

class LongInvoicePrint : public InvoicePrintTest, public ::testing::WithParamInterface<LongInvoice> {};

TEST_P(LongInvoicePrint, EveryLineOnceTheTotalsOnTheLastPageNothingOverprinted) {
    const LongInvoice k = GetParam();
    std::vector<std::string> names;
    for (int i = 1; i <= k.own + k.outside; ++i) {
        const bool own = i <= k.own;
        char name[16];
        std::snprintf(name, sizeof name, "%c%02d", own ? 'E' : 'F', i);
        names.push_back(name);
        char zeile[12];
        std::snprintf(zeile, sizeof zeile, "%2d", i);
        appendRecord("auftr", {{"AUFTRNR", Value(1045.0)}, {"RN", Value(" ")}, {"KENNZ", Value(own ? "1" : "2")},
                               {"ZEILE", Value(zeile)}, {"MWST_SCHL", Value(own ? "3" : " ")},
                               {"BEZEICH", Value(std::string(own ? "Leistung " : "Auslage ") + name)},
                               {"BETRAGEU", Value(10.0)}});
    }
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type("1045").key(13);
    s.key(xbp::altKey('X')).key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::vector<PdfWord> words = pdfWords(pdfs()[0]);
    auto pagesOf = [&](const std::string& text) {
        std::vector<int> out;
        for (const PdfWord& w : words)
            if (w.text == text) out.push_back(w.page);
        return out;
    };
    for (const std::string& name : names) EXPECT_EQ(pagesOf(name).size(), 1u) << name;
    EXPECT_EQ(pdfPages(pdfs()[0]), k.pages);
    // The sum below the last group that prints, the total, the other currency, the VAT, the
    // closing line.
    EXPECT_EQ(pagesOf(k.outside > 0 ? "vorgelegte" : "eigene"), std::vector<int>{k.pages});
    EXPECT_EQ(pagesOf("vorgelegte").size(), k.outside > 0 ? 1u : 0u);
    EXPECT_EQ(pagesOf("Rechnungsbetrag"), (std::vector<int>{k.pages, k.pages}));  // the total and the VAT
    EXPECT_EQ(pagesOf("DM)"), std::vector<int>{k.pages});
    EXPECT_EQ(pagesOf("Vertrauen."), std::vector<int>{k.pages});
    EXPECT_EQ(pagesOf("Fortsetzung").size(), static_cast<size_t>(k.pages - 1));
    EXPECT_EQ(overprinted(words), std::vector<std::string>{});
    const std::string text = pdfText(pdfs()[0]);
    EXPECT_NE(text.find("Rechnungsbetrag " + numberText(10.0 * (k.own + k.outside), 2)), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(OwnAndOutside, LongInvoicePrint,
                         ::testing::Values(LongInvoice{15, 30, 2}, LongInvoice{10, 40, 2}, LongInvoice{35, 15, 2},
                                           LongInvoice{5, 18, 2}, LongInvoice{5, 19, 2}, LongInvoice{5, 20, 2},
                                           LongInvoice{23, 0, 2}, LongInvoice{29, 0, 2}, LongInvoice{22, 0, 1}));

}  // namespace
}  // namespace zev::e2e
