// The default sheets printed from the screens that use them, through the preview (F10) onto
// the PDF printer: the invoice and the offer from the invoice editor's work copy, the
// insurance form once per entry of the insurance screen and with its work copy closed.
#include "platform/rt/functions.h"
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SheetPrints : public SheetPrintTest {
protected:
    // In the invoice editor: a blank line inserted, then "Druck", the preview printed with F10;
    // `check` runs in the editor afterwards.
    static void printInvoice(xbp::ScriptedUser& s, std::function<void()> check) {
        s.key(xbp::xbeK_CTRL_INS);
        s.check([] { EXPECT_EQ(rdd::workspace().area(13).lastRec(), 52u); });
        s.click([] { return modalButton("Druck"); });
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
        s.check(std::move(check));
        s.key(27).answer(7);  // leave the editor without saving
    }
    static void gotoCase(xbp::ScriptedUser& s, const char* nr) { s.key(xbp::altKey('S')).type(nr).key(13); }
};

const char* kOwnLines[] = {"Erdbestattungssarg Eiche", "Sargausstattung Decke und Kissen",
                           "Hygienische Versorgung und Einkleidung", "Überführung im Stadtgebiet Tolde",
                           "Trauerfeier: Ausgestaltung und Begleitung", "Sargträger", "Erledigung der Formalitäten",
                           "Trauerdrucksachen"};
const char* kOutsideLines[] = {"Ärztliche Leichenschau", "Sterbeurkunden Standesamt Tolde",
                               "Friedhofsgebühr Reihengrab Tolde", "Grabaushub und Verfüllung",
                               "Nutzung der Friedhofskapelle Tolde", "Traueranzeige Tolder Kreisblatt",
                               "Sargschmuck (Gesteck)", "Freier Trauerredner"};

TEST_F(SheetPrints, InvoicePrintsEveryLineTheOutsideHeadingTheVatAndReturnsTheTotal) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X'));
    printInvoice(s, [] {
        EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag   1042", 0), 0u);
        EXPECT_DOUBLE_EQ(vars::get("nGS").n(), 6468.80);  // the editor's own nGS
        EXPECT_EQ(std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop())->drawingArea()->colorBG(), 7);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    EXPECT_EQ(pdfPages(pdfs()[0]), 1);
    const std::string text = pdfText(pdfs()[0]);
    for (const char* line : kOwnLines) EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    for (const char* line : kOutsideLines) EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    for (const char* part : {"Karin Hinrichs", "Rechnung Nr. 1042", "Sterbefall: Else Hinrichs",
                             "Erdbestattungssarg Eiche 1650.00", "Summe eigene Leistungen 3165.00",
                             "Im Rechnungsbetrag ist die gesetzliche Mehrwertsteuer von 19 % in Höhe von 643,09 EUR enthalten.",
                             "Im Rechnungsbetrag ist die gesetzliche Mehrwertsteuer von 7 % in Höhe von 14,07 EUR enthalten.",
                             "In Ihrem Namen und für Ihre Rechnung vorgelegt:", "Freier Trauerredner 350.00",
                             "Summe vorgelegte Beträge 3303.80", "Rechnungsbetrag 6468.80",
                             "Zahlbar innerhalb von 14 Tagen ohne Abzug.", "Seiten: 1"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    EXPECT_FALSE(has(text, "Fortsetzung"));
}

TEST_F(SheetPrints, WithoutOutsideLinesTheHeadingIsLeftOut) {
    withTable("auftr", [](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == 1001 && a.fieldGet(a.fieldPos("KENNZ")).str() == "2")
                a.deleteRecord();
    });
    xbp::ScriptedUser s;
    gotoCase(s, "1001");
    s.key(xbp::altKey('X'));
    printInvoice(s, [] {});
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    EXPECT_TRUE(has(text, "Summe eigene Leistungen")) << text;
    EXPECT_FALSE(has(text, "In Ihrem Namen")) << text;
    EXPECT_FALSE(has(text, "Summe vorgelegte")) << text;
}

TEST_F(SheetPrints, ASmallRowLimitOverflowsOntoContinuationPages) {
    setParameter("BL_Rp", "cZeiMax", "26");
    xbp::ScriptedUser s;
    s.key(xbp::altKey('X'));
    printInvoice(s, [] { EXPECT_DOUBLE_EQ(vars::get("nGS").n(), 6468.80); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    // The outside services and the totals below them break at the limit too: page 2 ends
    // with the invoice total, page 3 holds the rest of the totals.
    EXPECT_EQ(pdfPages(pdfs()[0]), 3);
    const std::string text = pdfText(pdfs()[0]);
    for (const char* line : kOwnLines) EXPECT_TRUE(has(text, line)) << line;
    for (const char* part : {"Zwischensumme 2860.00", "- Fortsetzung auf der nächsten Seite -", "Rechnung Nr. 1042 Seite 2",
                             "Übertrag 2860.00", "Rechnungsbetrag 6468.80", "Rechnung Nr. 1042 Seite 3",
                             "Vielen Dank für Ihr Vertrauen.", "Seiten: 3"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    // the subtotal stands on page 1, the carry-forward on page 2
    const size_t feed = text.find('\f');
    EXPECT_LT(text.find("Zwischensumme"), feed);
    EXPECT_GT(text.find("Übertrag"), feed);
}

TEST_F(SheetPrints, OfferPrintsTheOfferedServicesAndTheTotal) {
    xbp::ScriptedUser s;
    press(s, "Vorvertrag");
    s.check([] {
        EXPECT_EQ(topTitle(), "Angebot zu Vorvertrag   1042 / Kunde: Hinrichs, Else");
        EXPECT_EQ(std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop())->drawingArea()->colorBG(), 5);
    });
    printInvoice(s, [] {});
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    for (const char* part : {"Angebot", "Bestattungsvorsorge", "Für: Else Hinrichs", "Erdbestattungssarg Eiche 1650.00",
                             "Summe eigene Leistungen 3165.00", "Voraussichtliche Fremdleistungen:",
                             "Angebotssumme 6468.80", "Dieses Angebot ist gültig bis", "Unterschrift Auftraggeber(in)"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
}

TEST_F(SheetPrints, InsuranceFormOncePerEntryAndWithTheWorkCopyClosed) {
    xbp::ScriptedUser s;
    gotoCase(s, "1043");
    press(s, "Versicherungen");
    s.check([] { EXPECT_TRUE(rdd::workspace().area(12).used()); });
    s.click([] { return modalButton("Drucken"); });
    for (int i = 0; i < 2; ++i) {
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
    }
    s.check([] { EXPECT_EQ(pdfs().size(), 2u); });
    s.key(27).answer(7);
    // The order account view prints the form without the work copy: blanks where its values were.
    s.check([] {
        EXPECT_FALSE(rdd::workspace().area(12).used());
        Functions::call("BlattDRG", {Value("Bl_v"), Value(), Value(ObjectPtr(caseWindow()))});
    });
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto files = pdfs();
    ASSERT_EQ(files.size(), 3u);
    const std::string first = pdfText(files[0]), second = pdfText(files[1]), closed = pdfText(files[2]);
    for (const std::string* t : {&first, &second, &closed})
        for (const char* part : {"Leistungsantrag aus einer Sterbegeld-/Lebensversicherung", "Reinhard Tietje",
                                 "Verhältnis: Schwester"})
            EXPECT_TRUE(has(*t, part)) << part << "\n" << *t;
    // one form per entry, each with its insurer and amounts
    const std::string both = first + second;
    EXPECT_TRUE(has(both, "Sterbekasse Tolde\n")) << both;
    EXPECT_TRUE(has(both, "Versicherungssumme EUR: 2.045,17")) << both;
    EXPECT_TRUE(has(both, "Sterbekasse der Feuerwehren")) << both;
    EXPECT_TRUE(has(both, "Versicherungssumme EUR: 1.200,00")) << both;
    EXPECT_NE(has(first, "2.045,17"), has(second, "2.045,17"));
    EXPECT_FALSE(has(closed, "Sterbekasse")) << closed;
    EXPECT_TRUE(has(closed, "Versicherungssumme EUR:\n")) << closed;
    EXPECT_TRUE(has(closed, "Kennzeichen:\n")) << closed;
}

}  // namespace
}  // namespace zev::e2e
