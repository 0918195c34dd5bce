// Fixture of the invoicing table tests: a fresh working directory from install/default with
// every subsystem registered, the currency field names bound (EUR leading unless a test
// says otherwise, 1.95583 DM per EUR) and helpers for a small work copy in work area 13.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "register_all.h"
#include "start/currency_names.h"

namespace zev::invoicing::testing {

struct Line {
    const char* rn;
    const char* kennz;
    double amount;
    const char* text = "x";
};

class InvoicingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_inv_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir_);
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        xbp::ensureApp();
        registerEverything();
        resetSettings();
        settings().deleted = true;
        xbp::setDesktopSize({800, 600});
        leading("E");
    }
    void TearDown() override {
        rdd::workspace().closeAll();
        vars::releaseAll();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static void leading(const char* xdmeu) {
        vars::assign("xdmeu", Value(xdmeu));
        vars::assign("xfaktor", Value(1.95583));
        start::bindCurrencyFieldNames(xdmeu);
    }
    // Opens table in work area n (exclusive).
    static rdd::WorkArea& open(int n, const std::string& table, const std::string& index = {}) {
        rdd::workspace().select(n);
        rdd::workspace().use(false, table, table, false);
        if (!index.empty()) rdd::workspace().current().orderListAdd(index);
        return rdd::workspace().current();
    }
    // A work copy with the structure of auftr in work area nA holding the lines.
    static rdd::WorkArea& workCopy(int nA, const std::vector<Line>& lines, const std::string& name = "r_77") {
        rdd::WorkArea& stored = rdd::workspace().area(3);
        (stored.used() ? stored : open(3, "auftr")).copyStructure(name);
        rdd::WorkArea& a = open(nA, name);
        for (const Line& l : lines) {
            a.append();
            a.fieldPut(a.fieldPos("AUFTRNR"), Value(77));
            a.fieldPut(a.fieldPos("RN"), Value(l.rn));
            a.fieldPut(a.fieldPos("KENNZ"), Value(l.kennz));
            a.fieldPut(a.fieldPos("BETRAGEU"), Value(l.amount));
            a.fieldPut(a.fieldPos("BEZEICH"), Value(l.text));
        }
        a.goTop();
        return a;
    }
    static std::string text(rdd::WorkArea& a, const char* f) { return a.fieldGet(a.fieldPos(f)).str(); }
    static double num(rdd::WorkArea& a, const char* f) { return a.fieldGet(a.fieldPos(f)).n(); }

private:
    std::string dir_, old_;
};

}  // namespace zev::invoicing::testing
