// Helpers of the end-to-end sheet prints: the PDF printer as the only printer, the PDF files
// a run leaves in the working directory and their text as pdftotext reads it.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/gra/printer.h"

namespace zev::e2e {

class SheetPrintTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
    }
    void TearDown() override {
        gra::PrinterSystem::setSystemPrintersForTest(std::nullopt);
        gra::PrinterSystem::setRecordingDefault(false);
        E2eTest::TearDown();
    }

    // The PDF prints in the working directory, oldest first.
    static std::vector<std::string> pdfs() {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(".")) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n.starts_with("druck-") && n.ends_with(".pdf")) out.push_back(n);
            }
            ::closedir(d);
        }
        // "druck-<stamp>.pdf", then "druck-<stamp>-2.pdf", ... for prints within one second
        auto key = [](const std::string& n) {
            const std::string stem = n.substr(0, n.size() - 4);
            const std::string stamp = stem.substr(0, 21);
            const int nr = stem.size() > 22 ? std::atoi(stem.c_str() + 22) : 1;
            return std::pair{stamp, nr};
        };
        std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        return out;
    }
    static std::string run(const std::string& cmd) {
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    // The text of a PDF (UTF-8), each line with its blanks squeezed to one.
    static std::string pdfText(const std::string& file) {
        std::string raw = run("pdftotext -layout '" + file + "' - 2>/dev/null"), out;
        for (char c : raw)
            if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
        return out;
    }
    // Runs `fn` on a table of the working directory opened alone in area 1 (before MAIN).
    static void withTable(const std::string& name, const std::function<void(rdd::WorkArea&)>& fn) {
        rdd::workspace().select(1);
        ASSERT_TRUE(rdd::workspace().use(false, name, name, false));
        fn(rdd::workspace().current());
        rdd::workspace().current().commit();
        rdd::workspace().current().close();
    }
    // Sets the text of the parameter row that sets `var` in a parameter table.
    static void setParameter(const std::string& table, const std::string& var, const std::string& text) {
        withTable(table, [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (trimmed(a.fieldGet(a.fieldPos("FELD"))) == var) a.fieldPut(a.fieldPos("TEXT"), Value(text));
        });
    }
    // A push button of the topmost modal window by its caption (without "~").
    static xbp::XbpPtr modalButton(const std::string& caption) { return button(caption, xbp::modalTop()); }
    // A word of a PDF as `pdftotext -bbox` places it: page (from 1) and box in points.
    struct PdfWord {
        int page;
        double x1, y1, x2, y2;
        std::string text;
    };
    static std::vector<PdfWord> pdfWords(const std::string& file) {
        const std::string html = run("pdftotext -bbox '" + file + "' - 2>/dev/null");
        std::vector<PdfWord> out;
        int page = 0;
        auto attr = [&](size_t at, const char* name) {
            const size_t p = html.find(std::string(name) + "=\"", at);
            return std::atof(html.c_str() + p + std::strlen(name) + 2);
        };
        for (size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
            if (html.compare(at, 6, "<page ") == 0) ++page;
            if (html.compare(at, 6, "<word ") != 0) continue;
            const size_t from = html.find('>', at) + 1, to = html.find("</word>", from);
            out.push_back({page, attr(at, "xMin"), attr(at, "yMin"), attr(at, "xMax"), attr(at, "yMax"),
                           html.substr(from, to - from)});
        }
        return out;
    }
    // Pairs of words of one page whose boxes cover each other by more than a third of the
    // smaller one: texts printed over each other.
    static std::vector<std::string> overprinted(const std::vector<PdfWord>& words) {
        std::vector<std::string> out;
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = i + 1; j < words.size(); ++j) {
                const PdfWord &a = words[i], &b = words[j];
                if (a.page != b.page) continue;
                const double w = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
                const double h = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
                const double smaller = std::min((a.x2 - a.x1) * (a.y2 - a.y1), (b.x2 - b.x1) * (b.y2 - b.y1));
                if (w > 0 && h > 0 && w * h > smaller / 3)
                    out.push_back(a.text + " / " + b.text + " on page " + std::to_string(a.page));
            }
        return out;
    }
    static int pdfPages(const std::string& file) {
        const std::string info = run("pdfinfo '" + file + "' 2>/dev/null");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
};

}  // namespace zev::e2e
