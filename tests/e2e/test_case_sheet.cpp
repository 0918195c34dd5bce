// The case sheet "Bl_b" from the case window, tried as a new user would: the preview opens
// with Alt+D, Ctrl+D and the button "Auftragsblatt", F10 prints one PDF with the case's
// data, Esc prints nothing, and the case window goes on as before.
#include <QImage>
#include <algorithm>
#include <regex>

#include "platform/gra/recorder.h"
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

class CaseSheetTest : public SheetPrintTest {};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CaseSheetTest, AltDShowsThePreviewAndF10PrintsTheCaseOnOnePdf) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type("1001").key(13);  // a case whose insurers have paid
    s.check([] { EXPECT_EQ(caseNumber(), 1001); });
    s.key(xbp::altKey('D'));
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 1001);
        EXPECT_EQ(pdfs().size(), 1u);
    });
    // the window still edits and saves its case
    s.check([] { xbp::SetAppFocus(control("TODESURS")); });
    s.type("Herzversagen").key(13);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    const std::string pdf = pdfs().front();
    EXPECT_EQ(pdfPages(pdf), 1);
    const std::string text = pdfText(pdf);
    for (const char* part : {"Auftragsblatt", "Auftrag Nr.: 1001", "Herr Heinrich Brunkhorst",
                             // the kinship words of a son
                             "Verhältnis: Sohn", "Verstorbene(r) ist sein Vater",
                             // the insurers and paid amounts, totals and balance
                             "Sterbekasse Tolde 1.800,00 28.09.2026 1800.00",
                             "Sterbekasse der Feuerwehren 1.200,00 28.09.2026 1200.00",
                             "Summe Versicherungen: 3000.00", "Rechnungsbeträge gesamt: 5706.40",
                             "abzüglich Versicherungen: 3000.00", "Restbetrag: 2706.40",
                             // every note line, umlauts intact
                             "Erdbestattung auf dem Friedhof Tolde, Reihengrab Feld B Nr.",
                             "Trauerfeier 14.09.2026, 11:00 Uhr, Friedhofskapelle Tolde;",
                             "anschließend Beisetzung.", "Traueranzeige im Tolder Kreisblatt, Samstagsausgabe; Entwurf",
                             "abgestimmt.", "Seiten: 1"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    // dates as dd.mm.yyyy
    EXPECT_TRUE(std::regex_search(text, std::regex("Gestorben am: [0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9] in")))
        << text;
    rdd::workspace().select(1);
    rdd::workspace().use(false, "best", "best", std::nullopt);
    rdd::WorkArea& best = rdd::workspace().current();
    for (best.goTop(); !best.eof() && best.fieldGet(best.fieldPos("AUFTRNR")).n() != 1001; best.skip(1)) {
    }
    EXPECT_EQ(trimmed(best.fieldGet(best.fieldPos("TODESURS"))).rfind("Herzversagen", 0), 0u);
}

TEST_F(CaseSheetTest, CtrlDAndTheButtonOpenThePreviewEscPrintsNothing) {
    xbp::ScriptedUser s;
    s.key(xbp::xbeK_CTRL_D);
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(27);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    press(s, "Auftragsblatt");
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(27);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 1042);
        EXPECT_FALSE(rdd::workspace().area(20).used());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(pdfs().empty());
}

TEST_F(CaseSheetTest, LetterheadOnEachCopysFirstPageAndUnderThePreviewButNotInModeB) {
    QImage img(40, 60, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save("kopf.bmp", "BMP"));
    setParameter("Bl_bp", "cAnz", "2");
    gra::PrinterSystem::setRecordingDefault(true);
    for (bool modeB : {false, true}) {
        if (modeB)
            withTable("Bl_bp", [](rdd::WorkArea& a) {
                a.append();
                a.fieldPut(a.fieldPos("SEITE"), Value("X"));
                a.fieldPut(a.fieldPos("FELD"), Value("cLPTSCR"));
                a.fieldPut(a.fieldPos("TEXT"), Value("B"));
            });
        gra::Recorder rec;
        rec.install();
        xbp::ScriptedUser s;
        s.key(xbp::altKey('D'));
        // the letterhead named in the editor, without extension (".BMP" is added)
        s.key(xbp::xbeK_TAB).type("\x19" "kopf").key(xbp::xbeK_TAB);
        s.key(xbp::xbeK_F10);
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        rec.uninstall();
        std::vector<int> printed;
        size_t shown = 0;
        for (const auto& b : rec.ofKind(gra::RecordedItem::Bitmap)) {
            EXPECT_EQ(b.file, "kopf.BMP");
            if (b.device == "printer") printed.push_back(b.page);
            if (b.device == "window") ++shown;
        }
        EXPECT_EQ(printed, modeB ? std::vector<int>{} : (std::vector<int>{1, 2})) << modeB;
        EXPECT_GE(shown, 1u) << modeB;  // the preview shows it under its page
        EXPECT_EQ(rec.ofKind(gra::RecordedItem::NewPage).size(), 1u);  // two copies of one page
    }
    gra::PrinterSystem::setRecordingDefault(false);
}

}  // namespace
}  // namespace zev::e2e
