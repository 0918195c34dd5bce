// The write-back of the series editor killed at every write of the table engine: after the
// start's rollback serie holds its lines as before or as after, never emptied or half
// written, its index agrees with it, and the undone write-back is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "../start/crash_harness.h"
#include "platform/base/settings.h"
#include "platform/rdd/text_tables.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "register_all.h"
#include "registers/register_screen.h"
#include "registers/series.h"

namespace zev::registers {
namespace {

class SeriesCrash : public ::testing::Test {
protected:
    void SetUp() override {
        xbp::ensureApp();
        registerEverything();
        resetSettings();
        settings().deleted = true;
        vars::assign("cDatver", Value(""));
        zev::test::buildMainIndexes();
    }
    void TearDown() override {
        rdd::workspace().closeAll();
        vars::releaseAll();
    }
    zev::test::DefaultDataDir data_;
    const std::string& dir_ = data_.path();
};

TEST_F(SeriesCrash, WriteBackIsWholeOrUndone) {
    zev::test::SaveUnderTest s;
    // The editor's work on its copy: the second line deleted, the first one's text changed,
    // a new line at the end.
    s.prepare = [] {
        ASSERT_TRUE(series().openTable());
        rdd::WorkArea& copy = rdd::workspace().area(18);
        copy.goTop();
        copy.fieldPut(copy.fieldPos("B1"), Value("Sarg Kiefer, geändert"));
        copy.skip(1);
        copy.deleteRecord();
        copy.append();
        copy.fieldPut(copy.fieldPos("ZEILE"), Value(30));
        copy.fieldPut(copy.fieldPos("ART"), Value("1130"));
    };
    s.save = [] { series().closeTable(); };
    const auto out = zev::test::crashAtEveryWrite(dir_, s, {"serie"}, "Artikel-Serien");
    EXPECT_GT(out.before, 0);
    // Written back: the copy's files are gone, serie holds the lines of the copy.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().starts_with("se8")) << e.path();
    rdd::Workspace& ws = rdd::workspace();
    ws.select(8);
    ws.use(false, "serie", "serie", false);
    ws.current().orderListAdd("xserie");
    std::vector<double> lines;
    for (ws.current().goTop(); !ws.current().eof(); ws.current().skip(1))
        lines.push_back(ws.current().fieldGet(ws.current().fieldPos("ZEILE")).n());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), 1);
    EXPECT_EQ(lines.back(), 30);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 2.0), 0);
}

}  // namespace
}  // namespace zev::registers
