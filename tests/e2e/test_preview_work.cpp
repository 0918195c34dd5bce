// The print preview at work: a small two-page sheet printed through the sheet print driver
// after start-up, the user working in the "Vorschau-Dialog" with keys, the spin button and
// the print buttons, the prints checked in the PDF files the PDF printer writes.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "e2e_fixture.h"
#include "editctl/xbpget.h"
#include "editctl/xbpgetspinbutton.h"
#include "platform/gra/printer.h"
#include "platform/gra/recorder.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbptabpage.h"
#include "preview/xbppreview.h"

namespace zev::e2e {

using namespace zev::xbp;

namespace {

const char* kSheetStructure =
    "SEITE:C:1:0\tNA:C:1:0\tPROMPT:C:20:0\tTEXT:C:70:0\tTFONT:N:1:0\tBEREICH:C:10:0\tFELD:C:70:0\t"
    "FFONT:N:1:0\tZEILE:N:7:2\tSPALTE:N:7:2";

// Page 1: a text the user edits, the invoice number and the sum of the numeric inputs
// (both evaluated at layout); a new page; page 2: a fixed text.
const char* kSheetRows =
    "\tt\tTitel:\tVorschau-Probe\t1\t\tcTitel\t0\t3\t10\n"
    "\tt\tNummer:\t\t0\t\t&('Rechnung Nr. ' + AllTrim(cNt))\t1\t-1\t10\n"
    "\tt\tBetrag:\t\t0\t\t&('Betrag ' + AllTrim(cISum))\t1\t-1\t10\n"
    "B\tt\t\tZweite Seite\t1\t\t\t0\t3\t10\n";

const char* kParamRows =
    "P\tt\tAnzahl Drucke:\t1\t0\t\tcAnz\t0\t1\t0\n"
    "P\tt\tRechnungs-Nr.:\t0\t0\t\tcNt\t0\t2\t0\n"
    "P\tt\tBetrag:\t0\t0\t\ti11\t0\t3\t0\n"
    "X\tt\tBriefkopf:\tn\t0\t\tcBriefKopf\t0\t1\t0\n";

template <class T>
std::shared_ptr<T> findIn(const XbpPtr& root, const std::function<bool(T&)>& match = {}) {
    if (!root) return nullptr;
    for (const auto& c : root->childList()) {
        if (auto t = std::dynamic_pointer_cast<T>(c); t && (!match || match(*t))) return t;
        if (auto f = findIn<T>(c, match)) return f;
    }
    return nullptr;
}

preview::XbpPreviewPtr previewControl() { return findIn<preview::XbpPreview>(modalTop()); }

std::shared_ptr<XbpTabPage> tab(const std::string& caption) {
    return findIn<XbpTabPage>(modalTop(), [&](XbpTabPage& t) { return t.caption.isChar() && t.caption.str() == caption; });
}

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

int pageCount(const std::string& pdf) {
    const std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

}  // namespace

class PreviewAtWork : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        const std::string src = dir() + "/fixture";
        QDir().mkpath(QString::fromStdString(src));
        std::ofstream(src + "/Bl_t.txt") << kSheetStructure << "\n" << kSheetRows;
        std::ofstream(src + "/Bl_tp.txt") << kSheetStructure << "\n" << kParamRows;
        rdd::makeTablesFromText(src, dir());
        gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
        // The program's start-up, then the print call of a screen instead of the case window.
        previous_ = setBestp([this](const std::string&) {
            Args a{Value("Bl_t"), Value(""), Value(), Value(0), Value(0), Value("P"), Value("O")};
            result = Functions::call("BlattDRG", a);
            returned = true;
        });
    }
    void TearDown() override {
        setBestp(previous_);
        gra::PrinterSystem::setSystemPrintersForTest(std::nullopt);
        E2eTest::TearDown();
    }

    // The PDF files written so far, with their page counts.
    std::map<std::string, int> pdfs() const {
        std::map<std::string, int> out;
        for (const QFileInfo& f : QDir(QString::fromStdString(dir())).entryInfoList({"druck-*.pdf"}, QDir::Files))
            out[f.absoluteFilePath().toStdString()] = pageCount(f.absoluteFilePath().toStdString());
        return out;
    }
    std::vector<int> pageCounts() const {
        std::vector<int> v;
        for (const auto& [f, n] : pdfs()) v.push_back(n);
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string text(const std::string& pdf) const { return run("pdftotext -layout '" + pdf + "' - 2>/dev/null"); }

    Value result;
    bool returned = false;

private:
    CaseWindowFn previous_;
};

TEST_F(PreviewAtWork, EditedParametersAndTextsReachPreviewAndPrint) {
    ScriptedUser s;
    s.check([] {
         EXPECT_EQ(topTitle(), "Vorschau-Dialog");
         EXPECT_EQ(previewControl()->oPagePos->caption().str(), "2/2") << "opens on the last page";
     })
        // Parameter page: the invoice number and a numeric input.
        .key(xbeK_TAB).type("\x19" "4711").key(xbeK_TAB).type("\x19" "12.5").key(xbeK_TAB)
        .check([] {
            EXPECT_EQ(vars::get("nt").n(), 4711) << "the invoice number follows the edit";
            auto c = previewControl();
            c->drawPrevPage();
            gra::Recorder rec;
            rec.install();
            c->drawPage();
            const auto texts = rec.texts();
            rec.uninstall();
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Rechnung Nr. 4711"), texts.end());
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Betrag 12.50"), texts.end());
        })
        // Page "Da~ten-1": the sheet's text.
        .key(xbeK_PGDN)
        .click([] { return XbpPtr(findIn<editctl::XbpGet>(tab("Da~ten-1"))); })
        .key(xbeK_HOME).type("\x19" "Geändert"_cp).key(xbeK_TAB).key(xbeK_SH_TAB)
        // The two print buttons of the preview.
        .key(0x50000 + 'A')
        .key(0x50000 + 'D')
        // Two copies from the spin button, then print and end.
        .check([] { findIn<editctl::XbpGetSpinbutton>(modalTop())->spin(1); })
        .key(xbeK_F10);
    const std::string how = runProgram(s);
    EXPECT_TRUE(returned) << how;
    EXPECT_TRUE(result.isNum()) << "a confirmed print returns the total";
    EXPECT_EQ(pageCounts(), (std::vector<int>{1, 2, 4}));
    for (const auto& [file, pages] : pdfs()) {
        const std::string t = text(file);
        if (pages == 1) {
            EXPECT_NE(t.find("Zweite Seite"), std::string::npos) << "one page: the page shown";
            continue;
        }
        EXPECT_NE(t.find("Geändert"), std::string::npos) << pages;
        EXPECT_NE(t.find("Rechnung Nr. 4711"), std::string::npos) << pages;
        EXPECT_NE(t.find("Betrag 12.50"), std::string::npos) << pages;
        EXPECT_EQ(t.find("Vorschau-Probe"), std::string::npos) << pages;
    }
}

TEST_F(PreviewAtWork, TheCloseBoxPrintsAndEscPrintsNothing) {
    ScriptedUser s;
    s.closeWindow([] { return modalTop(); });
    runProgram(s);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(result.isNum());
    EXPECT_EQ(pageCounts(), (std::vector<int>{2}));

    for (int key : {int(xbeK_ESC), 0x50000 + int('O')}) {
        returned = false;
        ScriptedUser t;
        t.key(key);
        runProgram(t);
        EXPECT_TRUE(returned);
        EXPECT_TRUE(result.isNil()) << key;
        EXPECT_EQ(pageCounts(), (std::vector<int>{2})) << key;
    }
}

TEST_F(PreviewAtWork, TheEndQuestionAnswersPrintCloseOrStay) {
    struct Case {
        int answer;
        bool printed;
    } cases[] = {{XBPMB_RET_YES, true}, {XBPMB_RET_NO, false}};
    for (const Case& k : cases) {
        returned = false;
        const size_t before = pdfs().size();
        ScriptedUser s;
        s.key(xbeK_PGDN).key(xbeK_PGDN).answer(k.answer);
        runProgram(s);
        EXPECT_TRUE(returned);
        EXPECT_EQ(result.isNum(), k.printed);
        EXPECT_EQ(pdfs().size(), before + (k.printed ? 1 : 0));
    }
    ScriptedUser s;
    s.key(xbeK_PGDN).key(xbeK_PGDN).answer(XBPMB_RET_CANCEL)
        .check([] {
            EXPECT_EQ(topTitle(), "Vorschau-Dialog");
            EXPECT_EQ(focusPart(), tab("Da~ten-1"));
        })
        .key(xbeK_ESC);
    runProgram(s);
    EXPECT_TRUE(result.isNil());
}

}  // namespace zev::e2e
