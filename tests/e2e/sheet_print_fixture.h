// Helpers of the end-to-end sheet prints: the PDF printer as the only printer, the PDF files
// a run leaves in the working directory and their text as pdftotext reads it.
#pragma once

#include <dirent.h>

#include <cstdio>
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
        std::sort(out.begin(), out.end());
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
    static int pdfPages(const std::string& file) {
        const std::string info = run("pdfinfo '" + file + "' 2>/dev/null");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
};

}  // namespace zev::e2e
