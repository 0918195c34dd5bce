// Deleting and copying a case and going back to the last case find the order by its number
// whatever index a window left active on the case, insurance or invoice-line table, and leave
// that index active.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "../start/crash_harness.h"
#include "main_tables_fixture.h"
#include "cases/case_window.h"
#include "cases/navigation.h"
#include "cases/new_order.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rt/vars.h"
#include "start/currency_names.h"

namespace zev::cases::test {
namespace {

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

class OrderSeeks : public ::testing::Test {
protected:
    // The main tables in a new directory, opened as the start leaves them, on case 77.
    void fresh() {
        rdd::workspace().closeAll();
        data_.reset();
        data_.emplace();
        openMainTablesAsStartedInEuro();
        // Orders 12, 77 and 78, each a case with one insurance entry and two lines.
        for (int order : {12, 77, 78}) {
            put(1, {{"AUFTRNR", Value(order)}, {"NAME", Value("Fall " + std::to_string(order))}});
            put(2, {{"AUFTRNR", Value(order)}, {"VERSKZ", Value("AOK")}});
            put(3, {{"AUFTRNR", Value(order)}, {"ZEILE", Value(" 1")}, {"BEZEICH", Value("Sarg")}});
            put(3, {{"AUFTRNR", Value(order)}, {"ZEILE", Value(" 2")}, {"BEZEICH", Value("Urne")}});
        }
        // The entries and lines get a second index with the orders in reverse: a seek of an
        // order number in it finds nothing. The case table has its name index.
        area(2).createIndex("xvv_r", "str(999999-auftrnr,6,0)");
        area(3).createIndex("xauf_r", "str(999999-auftrnr,6,0)+kennz+zeile");
        for (int n : {1, 2, 3}) area(n).setOrder(1);
        area(1).seek(Value("    77"), false);
    }
    void TearDown() override {
        rdd::workspace().closeAll();
        vars::releaseAll();
        data_.reset();
    }
    // Order number and the text field of each live record of the orders 12, 77, 78 and 4711,
    // in record order (the sample data's orders are left out).
    static std::vector<std::string> rows(int n, const char* field) {
        rdd::WorkArea& a = area(n);
        std::vector<std::string> out;
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            const int order = static_cast<int>(a.fieldGet(a.fieldPos("AUFTRNR")).n());
            if (a.deleted() || (order != 12 && order != 77 && order != 78 && order != 4711)) continue;
            std::string text = a.fieldGet(a.fieldPos(field)).str();
            text.erase(text.find_last_not_of(' ') + 1);
            out.push_back(std::to_string(order) + ":" + text);
        }
        return out;
    }
    std::optional<zev::test::DefaultDataDir> data_;
};

struct SeekCase {
    const char* name;
    int leftOnOtherIndex;  // work area left on its order 2
    std::function<void()> change;
    std::vector<std::string> cases, entries, lines;
    int endsOn;  // the order work area 1 ends on (0: not looked at)
};

TEST_F(OrderSeeks, TheOrderIsFoundWhateverIndexWasLeftActive) {
    const auto remove77 = [] { ASSERT_TRUE(deleteWholeCase(77, Value())); };
    const auto copy77 = [] { ASSERT_TRUE(copyOrder(77, 4711, Value())); };
    const auto backTo77 = [] {
        vars::assign("cPubAuf", Value("    77"));
        area(1).goTop();
        positionOnLastCase();
    };
    const std::vector<std::string> removedEntries = {"12:AOK", "78:AOK"},
                                   removedLines = {"12:Sarg", "12:Urne", "78:Sarg", "78:Urne"},
                                   copiedCases = {"12:Fall 12", "77:Fall 77", "78:Fall 78", "4711:Fall 77"},
                                   copiedEntries = {"12:AOK", "77:AOK", "78:AOK", "4711:AOK"},
                                   copiedLines = {"12:Sarg", "12:Urne", "77:Sarg",   "77:Urne",
                                                  "78:Sarg", "78:Urne", "4711:Sarg", "4711:Urne"};
    const SeekCase cases[] = {
        {"delete, entries on another index", 2, remove77, {"12:Fall 12", "78:Fall 78"}, removedEntries, removedLines,
         0},
        {"delete, lines on another index", 3, remove77, {"12:Fall 12", "78:Fall 78"}, removedEntries, removedLines,
         0},
        {"copy, case table on its name index", 1, copy77, copiedCases, copiedEntries, copiedLines, 4711},
        {"copy, entries on another index", 2, copy77, copiedCases, copiedEntries, copiedLines, 4711},
        {"copy, lines on another index", 3, copy77, copiedCases, copiedEntries, copiedLines, 4711},
        {"last case, case table on its name index", 1, backTo77, {"12:Fall 12", "77:Fall 77", "78:Fall 78"},
         {"12:AOK", "77:AOK", "78:AOK"}, {"12:Sarg", "12:Urne", "77:Sarg", "77:Urne", "78:Sarg", "78:Urne"}, 77},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        area(c.leftOnOtherIndex).setOrder(2);
        c.change();
        EXPECT_EQ(area(c.leftOnOtherIndex).order(), 2);
        if (c.endsOn) {
            EXPECT_EQ(area(1).fieldGet(area(1).fieldPos("AUFTRNR")).n(), c.endsOn);
        }
        EXPECT_EQ(rows(1, "NAME"), c.cases);
        EXPECT_EQ(rows(2, "VERSKZ"), c.entries);
        EXPECT_EQ(rows(3, "BEZEICH"), c.lines);
    }
}

}  // namespace
}  // namespace zev::cases::test
