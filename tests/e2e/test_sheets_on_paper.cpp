// The shipped sheets as a family receives them: the case sheet, the invoice, the offer and
// the insurance form, printed for three cases from their screens onto the PDF printer by the
// program itself (ZEV_RODOD.EXE), read back word by word (pdftotext -bbox) beside the rules
// the print job drew. Nothing stands outside the printable area, no rule runs through a
// word, the firm line of the settings heads the documents, amounts read in the German form
// and those of one column line up on their decimal comma.
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "platform/gra/recorder.h"
#include "platform/macro/stdlib.h"
#include "sheet_print_fixture.h"

namespace zev::e2e {
namespace {

// A word of a PDF page, in points from the paper's top left corner.
struct Word {
    int page = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string text;
};
// A rule the print job drew, in the same points.
struct Rule {
    int page = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The PDF printer's paper: A4 with 5 mm unprintable margins; the print job's page units
// (0.1 mm) start at the lower left corner of the printable area.
constexpr double kPaperW = 2100, kPaperH = 2970, kMargin = 50;
constexpr double kPoint = 72.0 / 254.0;  // points per 0.1 mm
const char* const kFirmLine = "Bestattungshaus Wendhorst - Am Kirchplatz 3 - 29575 Tolde";

std::string unescapeXml(std::string s) {
    for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
    return s;
}

// The words of `bbox`, the output of pdftotext -bbox.
std::vector<Word> wordsOf(const std::string& bbox) {
    std::vector<Word> out;
    std::istringstream in(bbox);
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
    int page = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        std::smatch m;
        if (std::regex_search(line, m, word))
            out.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescapeXml(m[5])});
    }
    return out;
}

// The rules drawn into each PDF document, by its file name.
std::map<std::string, std::vector<Rule>> rulesByFile(const gra::Recorder& rec) {
    std::map<std::string, std::vector<Rule>> out;
    std::string doc;
    for (const gra::RecordedItem& i : rec.items) {
        if (i.kind == gra::RecordedItem::StartDoc && i.device == "printer") doc = i.file;
        if (i.kind == gra::RecordedItem::EndDoc && i.device == "printer") doc.clear();
        if (i.kind != gra::RecordedItem::Line || i.device != "printer" || doc.empty()) continue;
        auto px = [](double x) { return (kMargin + x) * kPoint; };
        auto py = [](double y) { return (kPaperH - kMargin - y) * kPoint; };
        out[std::filesystem::path(doc).filename().string()].push_back(
            {i.page, px(std::min(i.x1, i.x2)), py(std::max(i.y1, i.y2)), px(std::max(i.x1, i.x2)),
             py(std::min(i.y1, i.y2))});
    }
    return out;
}

bool overlaps(double a1, double a2, double b1, double b2) { return a1 < b2 && b1 < a2; }

bool isGermanAmount(const std::string& w) {
    static const std::regex amount(R"(-?[0-9]{1,3}(\.[0-9]{3})*,[0-9]{2})");
    return std::regex_match(w, amount);
}
// "1800.00", "(12651.87", "643.09": an amount with a decimal point (a date has two points).
bool isPointAmount(const std::string& w) {
    static const std::regex amount(R"(\(?-?[0-9]+\.[0-9]{2}[),.:]?)");
    return std::regex_match(w, amount);
}
bool isDate(const std::string& w) {
    static const std::regex date(R"([0-3][0-9]\.[01][0-9]\.[0-9]{4}[,.]?)");
    return std::regex_match(w, date);
}

// Everything one printed document must satisfy.
void expectFitForAFamily(const std::vector<Word>& words, const std::vector<Rule>& rules, const std::string& text) {
    ASSERT_FALSE(words.empty());
    const double left = kMargin * kPoint, right = (kPaperW - kMargin) * kPoint;
    const double top = kMargin * kPoint, bottom = (kPaperH - kMargin) * kPoint;
    const double slack = 0.3;
    for (const Word& w : words)
        EXPECT_TRUE(w.x1 >= left - slack && w.x2 <= right + slack && w.y1 >= top - slack && w.y2 <= bottom + slack)
            << "outside the printable area: \"" << w.text << "\" at " << w.x1 << "," << w.y1 << " - " << w.x2 << ","
            << w.y2 << " on page " << w.page;
    for (const Rule& r : rules) {
        EXPECT_TRUE(r.x1 >= left - slack && r.x2 <= right + slack && r.y1 >= top - slack && r.y2 <= bottom + slack)
            << "rule outside the printable area: " << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2;
        for (const Word& w : words)
            if (w.page == r.page && overlaps(r.x1 - 0.1, r.x2 + 0.1, w.x1, w.x2) &&
                overlaps(r.y1 - 0.1, r.y2 + 0.1, w.y1, w.y2))
                ADD_FAILURE() << "a rule (" << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2
                              << ") runs through \"" << w.text << "\" (" << w.x1 << "," << w.y1 << " - " << w.x2
                              << "," << w.y2 << ")";
    }
    EXPECT_NE(text.find(kFirmLine), std::string::npos) << "the firm line of the settings\n" << text;
    EXPECT_EQ(text.find("Vuvaderungen"), std::string::npos) << text;

    // Amounts: German, and those of one column end on the same point. A column amount has
    // only amounts and dates to its right on its line (an amount inside a sentence has not).
    std::vector<const Word*> column;
    bool german = false;
    for (const Word& w : words) {
        EXPECT_FALSE(isPointAmount(w.text)) << "an amount with a decimal point: " << w.text;
        if (!isGermanAmount(w.text)) continue;
        german = true;
        bool lastOnLine = true;
        for (const Word& o : words)
            if (o.page == w.page && overlaps(o.y1, o.y2, w.y1, w.y2) && o.x1 > w.x2 && !isGermanAmount(o.text) &&
                !isDate(o.text))
                lastOnLine = false;
        if (lastOnLine) column.push_back(&w);
    }
    EXPECT_TRUE(german) << "no amount in the German form\n" << text;
    for (size_t i = 0; i < column.size(); ++i)
        for (size_t j = i + 1; j < column.size(); ++j)
            if (const Word *a = column[i], *b = column[j]; overlaps(a->x1, a->x2, b->x1, b->x2)) {
                EXPECT_NEAR(a->x2, b->x2, 0.5) << "\"" << a->text << "\" and \"" << b->text << "\" in one column";
            }
}

class SheetsOnPaper : public SheetPrintTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SheetPrintTest::SetUp();
        oldApp_ = macro::appName();
        macro::setAppName(std::string(ZEV_BINARY_DIR) + "/zev_rodod");
        recorder_.install();
    }
    void TearDown() override {
        recorder_.uninstall();
        macro::setAppName(oldApp_);
        SheetPrintTest::TearDown();
    }
    // The invoice or offer editor open: "Druck", printed from the preview, left unchanged.
    static void printFromEditor(xbp::ScriptedUser& s) {
        s.click([] { return modalButton("Druck"); });
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
        s.key(27).answer(7);
    }
    std::string oldApp_;
    gra::Recorder recorder_;
};

TEST_P(SheetsOnPaper, EverySheetOfTheCaseIsFitForAFamily) {
    const int order = GetParam();
    int entries = 0;
    withTable("vv", [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == order) ++entries;
    });
    ASSERT_GT(entries, 0);
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type(std::to_string(order)).key(13);
    s.check([order] { ASSERT_EQ(caseNumber(), order); });
    s.key(xbp::altKey('D'));  // the case sheet
    s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
    s.key(xbp::xbeK_F10);
    s.key(xbp::altKey('X'));  // the invoice
    printFromEditor(s);
    press(s, "Vorvertrag");  // the offer
    printFromEditor(s);
    press(s, "Versicherungen");  // one insurance form per entry
    s.click([] { return modalButton("Drucken"); });
    for (int i = 0; i < entries; ++i) {
        s.check([] { EXPECT_EQ(topTitle(), "Vorschau-Dialog"); });
        s.key(xbp::xbeK_F10);
    }
    s.key(27).answer(7);
    quit(s);
    ASSERT_EQ(runProgram(s), "quit");

    const std::vector<std::string> files = pdfs();
    ASSERT_EQ(files.size(), static_cast<size_t>(3 + entries));
    const auto rules = rulesByFile(recorder_);
    const char* const sheets[] = {"Bl_b", "BL_R", "BL_V"};
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(std::string(i < 3 ? sheets[i] : "Bl_v") + " of case " + std::to_string(order) + " in " + dir() +
                     "/" + files[i]);
        const auto r = rules.find(files[i]);
        ASSERT_TRUE(r != rules.end()) << "the print job drew no rules";
        expectFitForAFamily(wordsOf(run("pdftotext -bbox '" + files[i] + "' - 2>/dev/null")), r->second,
                            pdfText(files[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetsOnPaper, ::testing::Values(1001, 1014, 1042));

}  // namespace
}  // namespace zev::e2e
