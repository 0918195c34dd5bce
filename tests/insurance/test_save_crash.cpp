// The insurance save killed at every write of the table engine: after the start's rollback
// vv and best hold what they held before or what the save leaves, their indexes agree with
// the tables, and the undone save is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "../start/crash_harness.h"
#include "insurance/versff.h"
#include "insurance/work_copy.h"
#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/rdd/text_tables.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "register_all.h"
#include "start/currency_names.h"

namespace zev::insurance {
namespace {

using namespace zev::literals;

class InsuranceSaveCrash : public ::testing::Test {
protected:
    void SetUp() override {
        xbp::ensureApp();
        registerEverything();
        resetSettings();
        settings().deleted = true;
        vars::assign("cDatver", Value(""));
        vars::assign("xdmeu", Value("E"));
        vars::assign("xfaktor", Value(1.95583));
        start::bindCurrencyFieldNames("E");
        zev::test::buildMainIndexes();
    }
    void TearDown() override {
        rdd::workspace().closeAll();
        vars::releaseAll();
    }
    static void put(rdd::WorkArea& a, const std::vector<std::pair<const char*, Value>>& fields) {
        for (const auto& [name, v] : fields) a.fieldPut(a.fieldPos(name), v);
    }
    zev::test::DefaultDataDir data_;
    const std::string& dir_ = data_.path();
};

TEST_F(InsuranceSaveCrash, InsuranceSaveIsWholeOrUndone) {
    zev::test::openMainTablesAsStarted();
    rdd::Workspace& ws = rdd::workspace();
    ws.area(1).append();
    put(ws.area(1), {{"AUFTRNR", Value(77)}, {"RECHSUMEU", Value(900.0)}, {"VERS_SUMEU", Value(300.0)}});
    for (const char* code : {"AOK", "BEK", "DAK"}) {
        ws.area(2).append();
        put(ws.area(2), {{"AUFTRNR", Value(77)}, {"VERSKZ", Value(code)}, {"NAME1", Value(code)}, {"BEZ_BETREU", Value(100.0)}});
    }
    ws.commitAll();
    ws.area(1).seek(Value("    77"), false);
    // The screen's work: the second entry removed, the first one's amount changed, a new
    // entry typed into a filler row.
    ASSERT_TRUE(takeWorkCopyLock("v_77", Value()));
    const std::vector<uint32_t> aV = loadWorkCopy("    77");
    fillUpWorkCopy();
    rdd::WorkArea& copy = ws.area(kWorkCopyArea);
    copy.goTo(1);
    put(copy, {{"BEZ_BETREU", Value(150.0)}});
    copy.goTo(2);
    put(copy, {{"BB", Value("*")}});
    copy.goTo(4);
    put(copy, {{"AUFTRNR", Value(77)}, {"VERSKZ", Value("TK")}, {"NAME1", Value("Techniker")}, {"BEZ_BETREU", Value(75.0)}});
    ws.closeAll();

    zev::test::SaveUnderTest s;
    s.prepare = [] {
        zev::test::openMainTablesAsStarted();
        rdd::Workspace& w = rdd::workspace();
        w.area(1).seek(Value("    77"), false);
        w.select(kWorkCopyArea);
        w.use(false, "v_77", "v_77", false);
    };
    s.save = [&aV] {
        if (!saveWorkCopy("    77", aV)) throw std::runtime_error("not saved");
    };
    const auto out = zev::test::crashAtEveryWrite(dir_, s, {"vv", "best"}, "Versicherungseinträge zu Auftrag 77"_cp);
    EXPECT_GT(out.before, 0);
    // As saved: three entries in the order's records, the sum and the balance in the case.
    rdd::WorkArea& best = ws.area(1);
    ws.select(1);
    ws.use(false, "best", "best", false);
    best.orderListAdd("xauftrnr");
    best.seek(Value("    77"), false);
    EXPECT_DOUBLE_EQ(best.fieldGet(best.fieldPos("VERS_SUMEU")).n(), 325.0);
    EXPECT_DOUBLE_EQ(best.fieldGet(best.fieldPos("TOTALEU")).n(), 575.0);
}

}  // namespace
}  // namespace zev::insurance
