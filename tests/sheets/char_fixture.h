// Fixture of the character-printer tests: a temporary working directory made current, the
// table engine, the standard, device and drawing functions and the character-printer
// routines registered, the devices at their start-up state writing into that directory, the
// settings variables the print code reads at their start-up values, and tables made in code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/printer.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpregister.h"
#include "sheets/char_register.h"
#include "start/currency_names.h"

namespace zev::sheets::test {

class CharTempDir {
public:
    CharTempDir() {
        char tmpl[] = "/tmp/zev_charprint_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~CharTempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class CharTest : public ::testing::Test {
protected:
    void SetUp() override {
        rdd::installTableEngine();
        macro::registerStandardFunctions();
        dev::registerDevFunctions();
        xbp::ensureApp();
        xbp::registerXbp();
        gra::registerGraFunctions();
        registerCharPrint();
        resetSettings();
        settings().deleted = true;
        setDateFormat("dd.mm.yyyy");
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        ws().closeAll();
        dev::Devices::instance().reset();
        dev::Devices::instance().setWorkDir(".");
        gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
        gra::PrinterSystem::setPdfDirectory(dir_.path());
        start::bindCurrencyFieldNames("E");
        for (auto& [name, v] : std::vector<std::pair<const char*, Value>>{
                 {"cLPT", Value("LPT1")}, {"cDrucker", Value("HP")}, {"cLPTSCR", Value("S")},
                 {"nPpS", Value(25)}, {"nPpZ", Value(47)}, {"oPrinterPS", Value()}, {"oFont", Value()},
                 {"cPicture", Value("@ 99,999.99")}, {"zschl_voll", Value(19)}, {"xFaktor", Value(1.95583)},
                 {"xdmeu", Value("E")}})
            vars::declarePublic(name, v);
    }
    void TearDown() override {
        dev::Devices::instance().reset();
        ws().closeAll();
        for (int n = 1; n <= 20; ++n) ws().area(n).notifier().reset();
        vars::releaseAll();
        gra::PrinterSystem::setSystemPrintersForTest(std::nullopt);
        gra::PrinterSystem::setPdfDirectory({});
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
    }

    static rdd::Workspace& ws() { return rdd::workspace(); }
    static rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

    // Creates `name`.dbf; rows are value lists in field order.
    static void makeTable(const std::string& name, std::vector<rdd::DbfField> fields,
                          const std::vector<std::vector<Value>>& rows = {},
                          const std::vector<std::pair<std::string, std::string>>& indexes = {}) {
        rdd::DbfFile::create(name + ".dbf", rdd::DbfStructure::make(std::move(fields), name + ".dbf"));
        const int old = ws().currentArea();
        ws().use(true, name, "", false);
        for (const auto& row : rows) {
            ws().current().append();
            ws().current().gather(row);
        }
        for (const auto& [file, key] : indexes) ws().current().createIndex(file, key);
        ws().current().close();
        ws().select(old);
    }

    static rdd::WorkArea& open(int n, const std::string& name, std::vector<std::string> indexes = {},
                               const std::string& alias = {}) {
        ws().select(n);
        ws().use(false, name, alias.empty() ? name : alias, std::nullopt);
        for (const auto& ix : indexes) ws().current().orderListAdd(ix);
        return ws().current();
    }

    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string str(const char* name) {
        const Value v = vars::get(name);
        return v.isChar() ? v.str() : std::string("<kein Text>");
    }
    const std::string& dir() const { return dir_.path(); }

private:
    CharTempDir dir_;
    std::string old_;
};

}  // namespace zev::sheets::test
