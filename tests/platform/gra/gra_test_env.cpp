#include "gra_test_env.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

namespace zev::gra::test {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gra";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void GraFixture::SetUp() {
    dir = std::filesystem::temp_directory_path() /
          ("zev_gra_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PrinterSystem::setPdfDirectory(dir.string());
    PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
    PrinterSystem::setRecordingDefault(false);
    rec.install();
}

void GraFixture::TearDown() {
    rec.uninstall();
    PrinterSystem::setPdfDirectory({});
    PrinterSystem::setSystemPrintersForTest(std::nullopt);
    PrinterSystem::setRecordingDefault(false);
    std::filesystem::remove_all(dir);
}

std::string runProgram(const std::vector<std::string>& args) {
    // popen needs a shell; the arguments here are fixed by the tests, quoted all the same.
    std::string cmd;
    for (const auto& a : args) cmd += "'" + a + "' ";
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
    return out;
}

std::string pdfText(const std::string& pdf) { return runProgram({"pdftotext", "-layout", pdf, "-"}); }

}  // namespace zev::gra::test
