// Fixture of the case tests: a temporary working directory made current, the table engine and
// the standard functions installed, settings at their start values, EUR as leading currency,
// and small tables made in code.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "start/currency_names.h"

namespace zev::cases::test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/zev_cases_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class CasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rdd::installTableEngine();
        macro::registerStandardFunctions();
        resetSettings();
        settings().deleted = true;
        setDateFormat("dd.mm.yyyy");
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        ws().closeAll();
        start::bindCurrencyFieldNames("E");
    }
    void TearDown() override {
        ws().closeAll();
        for (int n = 1; n <= 20; ++n) ws().area(n).notifier().reset();
        vars::releaseAll();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
    }

    static rdd::Workspace& ws() { return rdd::workspace(); }
    static rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

    // Creates `name`.dbf; rows are value lists in field order; each index {file, key} is
    // built afterwards.
    static void makeTable(const std::string& name, std::vector<rdd::DbfField> fields,
                          const std::vector<std::vector<Value>>& rows = {},
                          const std::vector<std::pair<std::string, std::string>>& indexes = {}) {
        rdd::DbfFile::create(name + ".dbf", rdd::DbfStructure::make(std::move(fields), name + ".dbf"));
        int old = ws().currentArea();
        ws().use(true, name, "", false);
        for (const auto& row : rows) {
            ws().current().append();
            ws().current().gather(row);
        }
        for (const auto& [file, key] : indexes) ws().current().createIndex(file, key);
        ws().current().close();
        ws().select(old);
    }

    // Opens a table in a work area with index files (order 1 first).
    static rdd::WorkArea& open(int n, const std::string& name, std::vector<std::string> indexes = {}) {
        ws().select(n);
        ws().use(false, name, name, std::nullopt);
        for (const auto& ix : indexes) ws().current().orderListAdd(ix);
        return ws().current();
    }

    static Value num(double v) { return Value(v); }

private:
    TempDir dir_;
    std::string old_;
};

}  // namespace zev::cases::test
