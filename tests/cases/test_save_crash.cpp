// Deleting a case with its entries and lines, and copying a case under a new number, killed
// at every write of the table engine: after the start's rollback best, vv and auftr hold what
// they held before or what the change leaves, their indexes agree, and the change is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "../start/crash_harness.h"
#include "main_tables_fixture.h"
#include "cases/navigation.h"
#include "cases/new_order.h"
#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/text_tables.h"
#include "platform/rt/vars.h"
#include "start/currency_names.h"

namespace zev::cases::test {
namespace {

using namespace zev::literals;

class CaseSaveCrash : public ::testing::Test {
protected:
    void SetUp() override {
        // Order 77: a case with one insurance entry and two invoice lines.
        openMainTablesAsStartedInEuro();
        put(1, {{"AUFTRNR", Value(77)}, {"NAME", Value("Muster")}, {"RECHBTR0EU", Value(300.0)}});
        put(2, {{"AUFTRNR", Value(77)}, {"VERSKZ", Value("AOK")}, {"BEZ_BETREU", Value(50.0)}});
        put(3, {{"AUFTRNR", Value(77)}, {"ZEILE", Value(" 1")}, {"BEZEICH", Value("Sarg")}, {"BETRAGEU", Value(200.0)}});
        put(3, {{"AUFTRNR", Value(77)}, {"ZEILE", Value(" 2")}, {"BEZEICH", Value("Urne")}, {"BETRAGEU", Value(100.0)}});
        rdd::workspace().closeAll();
    }
    void TearDown() override {
        rdd::workspace().closeAll();
        vars::releaseAll();
    }
    // The main tables opened, the case 77 current.
    static void openAtCase() {
        zev::test::openMainTablesAsStarted();
        rdd::workspace().area(1).seek(Value("    77"), false);
    }
    zev::test::DefaultDataDir data_;
    const std::string& dir_ = data_.path();
};

TEST_F(CaseSaveCrash, DeletingACaseIsWholeOrUndone) {
    zev::test::SaveUnderTest s{openAtCase, [] {
                                   if (!deleteWholeCase(77, Value())) throw std::runtime_error("not deleted");
                               }};
    const auto out = zev::test::crashAtEveryWrite(dir_, s, {"best", "vv", "auftr"}, "Löschen von Auftrag 77"_cp);
    EXPECT_GT(out.before, 0);
}

// A new case is appended and filled in one save: never found blank, and undone it is told.
TEST_F(CaseSaveCrash, ANewCaseIsWholeOrUndoneAndTold) {
    zev::test::SaveUnderTest s{openAtCase, [] {
                                   if (!newCase(4711, Value(), Value())) throw std::runtime_error("not made");
                               }};
    const auto out = zev::test::crashAtEveryWrite(dir_, s, {"best"}, "Neuer Auftrag 4711");
    EXPECT_GT(out.before, 0);
    EXPECT_GT(out.told, 0) << "no kill inside the save was told";
}

TEST_F(CaseSaveCrash, CopyingACaseIsWholeOrUndone) {
    zev::test::SaveUnderTest s{openAtCase, [] {
                                   if (!copyOrder(77, 4711, Value())) throw std::runtime_error("not copied");
                               }};
    const auto out =
        zev::test::crashAtEveryWrite(dir_, s, {"best", "vv", "auftr"}, "Kopie von Auftrag 77 als Auftrag 4711");
    EXPECT_GT(out.before, 0);
    // The temporary tables of the copy are gone after a copy that ran to its end.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        const std::string n = e.path().filename().string();
        EXPECT_FALSE(n.starts_with("ver2") || n.starts_with("auf3")) << n;
    }
}

}  // namespace
}  // namespace zev::cases::test
