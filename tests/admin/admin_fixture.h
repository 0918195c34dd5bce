// Fixture of the administration tests: a fresh working directory with every subsystem
// registered and an 800 x 600 desktop; small tables are written in the text form of the
// default data and built into the directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "register_all.h"

namespace zev::admin::testing {

// The structure line of a mask table as the default data has it.
inline const char* kMaskHeader =
    "FIELD_POS:N:3:0\tFIELD_TYPE:C:1:0\tFIELD_NAME:C:30:0\tTEXT:C:40:0\tSPAT:N:6:1\tZEIT:N:6:2\t"
    "BRT:N:6:1\tHOT:N:6:1\tSPAF:N:6:1\tZEIF:N:6:2\tBRF:N:6:1\tHOF:N:6:1";
inline const char* kSheetHeader =
    "SEITE:C:1:0\tNA:C:1:0\tPROMPT:C:20:0\tTEXT:C:70:0\tTFONT:N:1:0\tBEREICH:C:10:0\tFELD:C:100:0\t"
    "FFONT:N:1:0\tZEILE:N:8:2\tSPALTE:N:8:2";

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_adm_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        xbp::ensureApp();
        registerEverything();
        resetSettings();
        settings().deleted = true;
        xbp::setDesktopSize({800, 600});
    }
    void TearDown() override {
        rdd::workspace().closeAll();
        for (int n = 1; n <= 30; ++n) rdd::workspace().area(n).notifier().reset();
        rdd::workspace().select(1);
        vars::releaseAll();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Builds table `name` in the working directory from a header and tab-separated rows.
    void makeTable(const std::string& name, const std::string& header, const std::vector<std::string>& rows) {
        const std::string src = dir_ + "/src_" + name;
        std::system(("mkdir -p '" + src + "'").c_str());
        {
            std::ofstream f(src + "/" + name + ".txt");
            f << header << "\n";
            for (const auto& r : rows) f << r << "\n";
        }
        rdd::makeTablesFromText(src, dir_);
        std::system(("rm -rf '" + src + "'").c_str());
    }
    // Opens a table in work area n, exclusively unless `shared`.
    static rdd::WorkArea& open(int n, const std::string& table, bool shared = false) {
        rdd::Workspace& ws = rdd::workspace();
        ws.select(n);
        ws.use(false, table, "sd", shared);
        return ws.current();
    }
    static double num(rdd::WorkArea& a, const char* field) { return a.fieldGet(a.fieldPos(field)).n(); }
    static std::string text(rdd::WorkArea& a, const char* field) {
        std::string s = a.fieldGet(a.fieldPos(field)).str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    std::string dir_, old_;
};

}  // namespace zev::admin::testing
