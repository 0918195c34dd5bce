// Fixture for work-area tests: a temporary working directory made current, the engine and
// the standard functions installed, settings at their start values, every area closed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "rdd_test_util.h"

namespace zev::rdd::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTableEngine();
        macro::registerStandardFunctions();
        resetSettings();
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        ws().closeAll();
        ws().setNetErr(false);
    }
    void TearDown() override {
        ws().closeAll();
        vars::releaseAll();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
    }

    static Workspace& ws() { return workspace(); }
    static WorkArea& area() { return workspace().current(); }
    static Value ev(const std::string& expr) { return macro::eval(expr); }

    // Creates `name`.dbf with the fields; rows are value lists in field order.
    static void makeTable(const std::string& name, std::vector<DbfField> fields,
                          const std::vector<std::vector<Value>>& rows = {}) {
        DbfFile::create(name + ".dbf", DbfStructure::make(std::move(fields), name + ".dbf"));
        if (rows.empty()) return;
        ws().use(true, name, "", false);
        for (const auto& row : rows) {
            area().append();
            area().gather(row);
        }
        area().close();
    }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::string old_;
};

}  // namespace zev::rdd::test
