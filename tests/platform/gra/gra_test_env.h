// Shared helpers of the drawing tests: a temporary directory per test, the recorder, and
// running pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gra/printer.h"
#include "platform/gra/recorder.h"

namespace zev::gra::test {

class GraFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir;
    Recorder rec;
};

// Output of a program run without a shell; empty when it could not run.
std::string runProgram(const std::vector<std::string>& args);

// The text of a PDF file as pdftotext reads it (layout kept).
std::string pdfText(const std::string& pdf);

}  // namespace zev::gra::test
