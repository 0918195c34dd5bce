// Printing from the invoice editor: the sheet of the unsaved work copy through the preview
// to the PDF printer.
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

class InvoicePrintTest : public SheetPrintTest {};

TEST_F(InvoicePrintTest, AltDPrintsTheUnsavedLinesOfTheWorkCopy) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X'));
    s.key(xbp::xbeK_DOWN).key(xbp::xbeK_DOWN).key(xbp::xbeK_CTRL_INS).type("1520").key(13);  // unsaved
    s.key(27).key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u); });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    EXPECT_NE(text.find("Erdbestattungssarg Eiche 1650.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Kondolenzbuch 35.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Sargausstattung Decke und Kissen"), std::string::npos) << text;
    EXPECT_NE(text.find("Rechnungsbetrag 6503.80"), std::string::npos) << text;
    EXPECT_NE(text.find("(12720.33 DM)"), std::string::npos) << text;  // the total in the other currency
    EXPECT_NE(text.find("Rechnung Nr. 1042"), std::string::npos) << text;
    // VAT per rate over both kinds of lines, the unsaved line included: 4062.80 at 19 %,
    // 215.00 at 7 %.
    EXPECT_NE(text.find("Mehrwertsteuer von 19 % in Höhe von 648.68 EUR enthalten."), std::string::npos) << text;
    EXPECT_NE(text.find("Mehrwertsteuer von 7 % in Höhe von 14.07 EUR enthalten."), std::string::npos) << text;
}

// Ctrl+D and the "~Druck" button of the editor open the same preview; F10 prints the work copy.
TEST_F(InvoicePrintTest, CtrlDAndThePrintButtonOpenThePreviewOfTheUnsavedLines) {
    const std::vector<std::function<void(xbp::ScriptedUser&)>> ways = {
        [](xbp::ScriptedUser& s) { s.key(xbp::xbeK_CTRL_D); },
        [](xbp::ScriptedUser& s) { s.click([] { return modalButton("Druck"); }); },
    };
    for (size_t way = 0; way < ways.size(); ++way) {
        SCOPED_TRACE(way);
        for (const std::string& f : pdfs()) std::remove(f.c_str());
        xbp::ScriptedUser s;
        s.key(xbp::altKey('X'));
        s.key(xbp::xbeK_DOWN).key(xbp::xbeK_DOWN).key(xbp::xbeK_CTRL_INS).type("1520").key(13);  // unsaved
        s.key(27);
        ways[way](s);
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
        s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u); });
        s.key(27).answer(7);
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        ASSERT_EQ(pdfs().size(), 1u);
        const std::string text = pdfText(pdfs()[0]);
        EXPECT_NE(text.find("Kondolenzbuch 35.00"), std::string::npos) << text;
        EXPECT_NE(text.find("Rechnungsbetrag 6503.80"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace zev::e2e
