// The list of the series lines, printed from the series editor: on a character printer the
// print file byte for byte (title and heading on the first page, the columns of a line, a new
// page after row 60, one or two description lines), on the PDF printer read back as text.
#include <fstream>
#include <sstream>

#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

// Positioned output on a character printer: a later row by CR LF, a later column by blanks.
struct Grid {
    std::string bytes;
    int row = 0, col = 0;
    Grid& at(int r, int c, const std::string& text) {
        for (; row < r; ++row) {
            bytes += "\r\n";
            col = 0;
        }
        if (c > col) bytes += std::string(static_cast<size_t>(c - col), ' ');
        bytes += text;
        col = c + static_cast<int>(text.size());
        return *this;
    }
};

std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string num(double v, int width, int dec) { return strN(v, width, dec); }

class SeriesListTest : public SheetPrintTest {
protected:
    // `n` series lines: number i, article 1000 + i, "Zeile i" and "zweite i", EUR price i x 10.
    void makeSeries(int n) {
        withTable("serie", [n](rdd::WorkArea& a) {
            a.zap();
            for (int i = 1; i <= n; ++i) {
                a.append();
                a.fieldPut(a.fieldPos("ZEILE"), Value::num(i, 2, 0));
                a.fieldPut(a.fieldPos("ART"), Value(std::to_string(1000 + i)));
                a.fieldPut(a.fieldPos("B1"), Value("Zeile " + std::to_string(i)));
                a.fieldPut(a.fieldPos("B2"), Value("zweite " + std::to_string(i)));
                a.fieldPut(a.fieldPos("VK_PREU"), Value::num(i * 10, 10, 2));
            }
        });
    }
    void setSetting(const std::string& field, const std::string& v) {
        withTable("mwstdat", [&](rdd::WorkArea& a) {
            a.goTop();
            a.fieldPut(a.fieldPos(field), Value(v));
        });
    }
    void printList() {
        xbp::ScriptedUser s;
        press(s, "Serien");
        s.click([] { return button("Drucken", xbp::modalTop()); });
        s.key(xbp::xbeK_F10);
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
    }
    std::string printFile() {
        std::ifstream in(dir() + "/lpt1.prn", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static Grid heading() {
        Grid g;
        g.at(2, 8, "Liste der Serien-Leistungen:");
        g.at(4, 8, "Nr  Art/Lstg Leistung" + std::string(34, ' ') + "VK-Preis/EUR");
        return g;
    }
    static void line(Grid& g, int r, int i, bool two) {
        g.at(r, 6, num(i, 2, 0)).at(r, 10, pad(std::to_string(1000 + i), 6)).at(r, 18, pad("Zeile " + std::to_string(i), 45));
        if (two) g.at(++r, 18, pad("zweite " + std::to_string(i), 45));
        g.at(r, 65, num(i * 10, 10, 2));
    }
};

TEST_F(SeriesListTest, FiftySevenLinesFillOnePageAndStartTheNextAtRowSix) {
    makeSeries(57);
    std::ofstream(dir() + "/ports.txt") << "LPT1\tfile\tlpt1.prn\n";
    setSetting("F10", "LPT1");
    printList();
    Grid first = heading();
    for (int i = 1; i <= 56; ++i) line(first, 5 + i, i, false);
    Grid second;
    line(second, 6, 57, false);
    EXPECT_EQ(printFile(), first.bytes + "\f" + second.bytes + "\f");
}

TEST_F(SeriesListTest, TwoDescriptionLinesPutThePriceOnTheSecondRow) {
    makeSeries(3);
    std::ofstream(dir() + "/ports.txt") << "LPT1\tfile\tlpt1.prn\n";
    setSetting("F10", "LPT1");
    setSetting("F09", "12011");  // two description lines
    printList();
    Grid page = heading();
    for (int i = 1; i <= 3; ++i) line(page, 6 + 2 * (i - 1), i, true);
    EXPECT_EQ(printFile(), page.bytes + "\f");
}

TEST_F(SeriesListTest, AnEmptySeriesPrintsTheTitleAndTheHeadingOnly) {
    makeSeries(0);
    std::ofstream(dir() + "/ports.txt") << "LPT1\tfile\tlpt1.prn\n";
    setSetting("F10", "LPT1");
    printList();
    EXPECT_EQ(printFile(), heading().bytes + "\f");
}

TEST_F(SeriesListTest, OnThePdfPrinterTheListReadsBack) {
    makeSeries(3);
    setSetting("F10", "LPTA");
    printList();
    ASSERT_EQ(pdfs().size(), 1u);
    EXPECT_EQ(pdfPages(pdfs()[0]), 1);  // the page end that closes the list adds no page
    const std::string text = pdfText(pdfs()[0]);
    for (const char* part : {"Liste der Serien-Leistungen:", "Nr Art/Lstg Leistung VK-Preis/EUR", "1 1001 Zeile 1",
                             "3 1003 Zeile 3", "30.00"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

}  // namespace
}  // namespace zev::e2e
