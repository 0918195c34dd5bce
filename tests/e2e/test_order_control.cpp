// The order control screen: read-only case fields, the notes and the account memo, the
// account following the case record, its printout with what was typed into the memo.
#include <tuple>

#include "invoicing/order_account.h"
#include "platform/macro/stdlib.h"
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

class OrderControlTest : public SheetPrintTest {
protected:
    static xbp::XbpPtr accountMemo() {
        std::vector<xbp::XbpPtr> memos;
        std::function<void(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) {
            for (const auto& c : p->childList()) {
                if (c->isDerivedFrom("XbpMLE")) memos.push_back(c);
                walk(c);
            }
        };
        if (xbp::XbpPtr t = xbp::modalTop()) walk(t);
        return memos.size() >= 2 ? memos[1] : nullptr;
    }
    static std::string memoText() {
        auto m = std::dynamic_pointer_cast<xbp::XbpMLE>(accountMemo());
        std::string s = m ? m->editBuffer() : "<none>", out;
        for (char c : s)
            if (c != '\r') out += c;
        return out;
    }
    static std::string account(const char* order) {
        std::string s = invoicing::KontrRech(order), out;
        for (char c : s)
            if (c != '\r') out += c;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    // A button of the order control screen.
    static void pressHere(xbp::ScriptedUser& s, const std::string& caption) {
        s.click([caption] { return button(caption, xbp::modalTop()); });
    }
    static void open(xbp::ScriptedUser& s) {
        press(s, "Auftrags-Kontrolle");
        s.check([] { EXPECT_EQ(topTitle(), "A U F T R A G S  -  K O N T R O L L E"); });
    }
};

TEST_F(OrderControlTest, ShowsTheAccountReadOnlyFieldsAndFollowsTheCase) {
    xbp::ScriptedUser s;
    open(s);
    s.check([] {
        EXPECT_EQ(memoText(), account("  1042"));
        EXPECT_NE(memoText().find("unsere Rechnung"), std::string::npos);
        xbp::SetAppFocus(control("NAME", xbp::modalTop()));
    });
    s.type("XY");
    s.check([] { EXPECT_EQ(shown("NAME", xbp::modalTop()), "Hinrichs"); });
    pressHere(s, "nächster >"_cp);
    s.check([] {
        EXPECT_EQ(caseNumber(), 1043.0);
        EXPECT_EQ(memoText(), account("  1043"));
    });
    pressHere(s, "< voriger");
    s.check([] { EXPECT_EQ(memoText(), account("  1042")); });
    s.key(27);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "NAME")), "Hinrichs");
}

TEST_F(OrderControlTest, TextTypedIntoTheAccountIsPrintedEnterMakesANewLine) {
    xbp::ScriptedUser s;
    open(s);
    s.check([] { xbp::SetAppFocus(accountMemo()); });
    s.type("Bitte zahlen").key(13).type("Danke");
    s.check([] { EXPECT_EQ(xbp::focusPart(), accountMemo()); });
    pressHere(s, "Konto drucken");
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string text = pdfText(pdfs()[0]);
    EXPECT_NE(text.find("Bitte zahlen"), std::string::npos) << text;
    EXPECT_NE(text.find("Kontrollübersicht für Auftrag 1042"), std::string::npos) << text;
}

TEST_F(OrderControlTest, AltGPrintsTheInsuranceFormWhereverTheFocusIs) {
    xbp::ScriptedUser s;
    open(s);
    s.check([] { xbp::SetAppFocus(accountMemo()); });
    s.key(xbp::altKey('G'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(topTitle(), "A U F T R A G S  -  K O N T R O L L E"); });
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(pdfs().size(), 1u);
}

// Above 800 pixels the lines are 66 characters wide and the entries show their policy amount.
TEST_F(OrderControlTest, WiderDesktopsShowTheWideAccount) {
    xbp::ScriptedUser s;
    s.check([] { xbp::setDesktopSize({1024, 768}); });
    open(s);
    s.check([] {
        const std::string dashes(66, '-');
        EXPECT_EQ(memoText(),
                  "unsere Rechnung                                            6468.80\n"
                  "unsere Nachtrags-Rechnung 1                                   0.00\n"
                  "unsere Nachtrags-Rechnung 2                                   0.00\n"
                  "unsere Nachtrags-Rechnung 3                                   0.00\n" +
                      dashes +
                      "\n"
                      "Summe der Rechnungen                                 EUR   6468.80\n"
                      "(Davon aus Fremdleistungen  3303.80 EUR)\n" +
                      std::string(66, ' ') + "\nVersicherungen:" + std::string(51, ' ') +
                      "\n"
                      "Name                          Erf-Dat   Pol-EUR  bez.am    bez-EUR\n" +
                      dashes +
                      "\n"
                      "Hanseatische Vorsorge          16.12.   4000.00    .  .       0.00\n" +
                      dashes +
                      "\n"
                      "Summe der Versicherungen/Zahlungen                            0.00\n" +
                      dashes +
                      "\n"
                      "Total-Saldo dieses Auftrages                         EUR   6468.80");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// KAVELX.EXE: own-service (invoice 1, blank or 0) and supplementary invoices grossed up by
// the full VAT rate, the outside-service invoice as it is, no outside-service share line.
TEST_F(OrderControlTest, KavelxShowsTheGrossedUpInvoicesWithoutTheOutsideShare) {
    for (const auto& [rn, kennz, amount] : std::vector<std::tuple<const char*, const char*, double>>{
             {"1", "1", 100.0}, {"0", "1", 30.0}, {"2", "2", 50.0}, {"3", "1", 10.0}})
        appendRecord("auftr", {{"AUFTRNR", Value(1043.0)}, {"RN", Value(rn)}, {"KENNZ", Value(kennz)},
                               {"BEZEICH", Value("Leistung")}, {"BETRAGEU", Value(amount)}});
    const std::string exe = macro::appName();
    macro::setAppName("kavelx");
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type("1043").key(13);
    open(s);
    s.check([] {
        const std::string text = memoText();
        EXPECT_EQ(text.substr(0, text.find("\nVersicherungen:")),
                  "unsere Eigenleistungs-Rechnung                    154.70\n"
                  "unsere Fremdleistungs-Rechnung                     50.00\n"
                  "unsere Nachtrags-Rechnung                          11.90\n" +
                      std::string(56, '-') +
                      "\n"
                      "Summe der Rechnungen                       EUR    216.60\n" +
                      std::string(56, ' '));
        EXPECT_EQ(text.find("Davon aus Fremdleistungen"), std::string::npos);
    });
    s.key(27);
    quit(s);
    const std::string how = runProgram(s);
    macro::setAppName(exe);
    EXPECT_EQ(how, "quit");
}

TEST_F(OrderControlTest, AMaskWithoutASecondMemoSaysSoAndTheScreenDoesNotOpen) {
    withTable("s_kont", [](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (a.fieldGet(a.fieldPos("FIELD_POS")).n() == 210) a.deleteRecord();
    });
    xbp::ScriptedUser s;
    press(s, "Auftrags-Kontrolle");
    s.check([] { EXPECT_NE(topText().find("Die Maske s_kont hat kein | Textfeld für das Konto!"_cp), std::string::npos) << topText(); });
    s.key(13);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

}  // namespace
}  // namespace zev::e2e
