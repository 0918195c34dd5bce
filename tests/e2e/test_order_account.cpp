// The order account printout: on the PDF printer and on a character port.
#include <fstream>
#include <sstream>

#include "platform/rt/functions.h"
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

class OrderAccountPrint : public SheetPrintTest {
protected:
    static void printAccount() {
        Value text = Functions::call("KontrRech", {Value("  1042")});
        Functions::call("KontrDruck", {text});
    }
    static std::string fileBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(OrderAccountPrint, OnTheWindowsPrinterTheHeadAndTheAccountArePrinted) {
    xbp::ScriptedUser s;
    s.check([] { printAccount(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_EQ(pdfs().size(), 1u);
    EXPECT_EQ(pdfPages(pdfs()[0]), 1);  // the page end that closes the printout adds no page
    const std::string all = pdfText(pdfs()[0]);
    const std::string text = all.substr(0, all.find('\f'));  // everything on the first page
    for (const char* part : {"Kontrollübersicht für Auftrag 1042", "Verstorbener: Else Hinrichs",
                             "Ansprechpartner: Karin Hinrichs, Tochter", "unsere Rechnung 6468.80",
                             "(Davon aus Fremdleistungen 3303.80 EUR)", "Total-Saldo dieses Auftrages EUR"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(OrderAccountPrint, OnACharacterPortTheRowsStartAtColumnEightAndThePageEndsOnce) {
    withTable("mwstdat", [](rdd::WorkArea& a) {
        a.goTop();
        a.fieldPut(a.fieldPos("F10"), Value("LPT1"));
        a.commit();
    });
    { std::ofstream(dir() + "/ports.txt") << "LPT1\tfile\tlpt1.prn\n"; }
    xbp::ScriptedUser s;
    s.check([] { printAccount(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::string bytes = fileBytes(dir() + "/lpt1.prn");
    std::vector<std::string> rows;
    std::string row;
    for (char c : bytes) {
        if (c == '\n') {
            if (!row.empty() && row.back() == '\r') row.pop_back();
            rows.push_back(row);
            row.clear();
        } else if (c != '\f') {
            row += c;
        }
    }
    rows.push_back(row);
    ASSERT_GT(rows.size(), 12u) << bytes;
    EXPECT_EQ(rows[2], "        Kontrollübersicht für Auftrag   1042"_cp);  // code page 850
    EXPECT_EQ(rows[4].substr(0, 25), "        Verstorbener:    ");
    EXPECT_EQ(rows[10].substr(0, 23), "        unsere Rechnung");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1);
}

}  // namespace
}  // namespace zev::e2e
