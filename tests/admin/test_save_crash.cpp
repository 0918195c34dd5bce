// The rewrite of the form directory (a row inserted or removed) killed at every write of the
// table engine: after the start's rollback BL_DIR holds its rows as before or as after,
// never emptied or half written, and the undone rewrite is named.
#include "../start/crash_harness.h"
#include "admin/row_rewrite.h"
#include "admin_fixture.h"

namespace zev::admin::testing {
namespace {

class FormDirectoryCrash : public AdminTest {};

TEST_F(FormDirectoryCrash, RowRewriteIsWholeOrUndone) {
    struct Case {
        const char* what;
        uint32_t current;
        bool remove;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"insert before the third row", 3, false, {"Bl_b", "BL_R", "", "BL_V", "Bl_v", ""}},
        {"remove the second row", 2, true, {"Bl_b", "BL_V", "Bl_v", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeTable("BL_DIR", "NAME:C:10:0\tBESCHREIB:C:40:0",
                  {"Bl_b\tAuftragsblatt", "BL_R\tRechnung", "BL_V\tVorvertrag (Angebot)", "Bl_v\tVersicherungsformular"});
        zev::test::SaveUnderTest s;
        s.prepare = [&c] { open(17, "BL_DIR").goTo(c.current); };
        s.save = [&c] { FVSatzEinfg(c.remove); };
        const auto out = zev::test::crashAtEveryWrite(dir_, s, {"BL_DIR"}, "Formularverzeichnis");
        EXPECT_GT(out.before, 0);
        rdd::WorkArea& a = open(17, "BL_DIR");
        std::vector<std::string> names;
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            names.push_back((a.deleted() ? "*" : "") + text(a, "NAME"));
        }
        EXPECT_EQ(names, c.after);
        rdd::workspace().closeAll();
    }
}

}  // namespace
}  // namespace zev::admin::testing
