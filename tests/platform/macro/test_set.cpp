// Set() with the classic setting numbers: the old value answered, the new one installed in
// the run-time settings that the evaluator, the dates and the table engine read.
#include <functional>

#include "platform/base/settings.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/functions.h"
#include "macro_test.h"

namespace zev::test {
namespace {

using Set = MacroTest;
using namespace macro;

bool same(const Value& a, const Value& b) {
    if (a.valType() != b.valType()) return false;
    switch (a.valType()) {
    case 'C': return a.str() == b.str();
    case 'N': return a.n() == b.n();
    case 'L': return a.l() == b.l();
    default: return a.isNil();
    }
}

Value set(int n, Value v = {}) { return Functions::call("Set", {Value(n), std::move(v)}); }

TEST_F(Set, AnswersTheOldValueAndInstallsTheNewOne) {
    const RtSettings& s = settings();
    struct Case {
        const char* what;
        int number;
        Value value, before, after;
        std::function<bool()> inEffect;
    } cases[] = {
        {"exact", SET_EXACT, Value(true), Value(false), Value(true), [&] { return s.exact; }},
        {"fixed", SET_FIXED, Value("on"), Value(false), Value(true), [&] { return s.fixed; }},
        {"decimals", SET_DECIMALS, Value(4), Value(2), Value(4), [&] { return s.decimals == 4; }},
        {"date format", SET_DATEFORMAT, Value("dd.mm.yyyy"), Value("mm/dd/yy"), Value("dd.mm.yyyy"),
         [&] { return s.dateFormat == "dd.mm.yyyy" && s.century; }},
        {"epoch", SET_EPOCH, Value(1950), Value(1900), Value(1950), [&] { return s.epoch == 1950; }},
        {"exclusive", SET_EXCLUSIVE, Value("OFF"), Value(true), Value(false), [&] { return !s.exclusive; }},
        {"softseek", SET_SOFTSEEK, Value(true), Value(false), Value(true), [&] { return s.softSeek; }},
        {"deleted", SET_DELETED, Value("ON"), Value(false), Value(true), [&] { return s.deleted; }},
        {"bell", SET_BELL, Value(true), Value(false), Value(true), [&] { return s.bell; }},
        {"confirm", SET_CONFIRM, Value(true), Value(false), Value(true), [&] { return s.confirm; }},
        {"insert", SET_INSERT, Value(true), Value(false), Value(true), [&] { return s.insertMode; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same(set(c.number), c.before)) << "asking changes nothing";
        EXPECT_TRUE(same(set(c.number, c.value), c.before));
        EXPECT_TRUE(c.inEffect());
        EXPECT_TRUE(same(set(c.number), c.after));
        // A value of the wrong type leaves the setting as it is.
        EXPECT_TRUE(same(set(c.number, Value::array()), c.after));
        EXPECT_TRUE(c.inEffect());
    }
    EXPECT_TRUE(set(99, Value(true)).isNil()) << "a number nobody answers";
}

TEST_F(Set, SettingsReachTheEvaluatorAndTheDates) {
    EXPECT_TRUE(ev("\"abc\" = \"ab\"").l());
    ev("Set(1, .T.)");
    EXPECT_FALSE(ev("\"abc\" = \"ab\"").l());
    ev("Set(4, \"dd.mm.yyyy\")");
    ev("Set(5, 1950)");
    EXPECT_EQ(ev("DToC(CToD(\"24.12.24\"))").str(), "24.12.2024");
    EXPECT_EQ(ev("DToC(CToD(\"24.12.51\"))").str(), "24.12.1951");
    EXPECT_EQ(ev("Set(4, \"dd.mm.yy\")").str(), "dd.mm.yyyy");
    EXPECT_EQ(ev("DToC(CToD(\"24.12.51\"))").str(), "24.12.51");
}

}  // namespace
}  // namespace zev::test
