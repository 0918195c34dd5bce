// The insurance entries of an order, from the case window's button: the window, the sum,
// saving in every way, leaving without saving, the limit of the sum, the write-back into vv
// and the totals of the case.
#include "insurance_fixture.h"

namespace zev::e2e {
namespace {

class Entries : public InsuranceTest {
protected:
    // Order 1042 gets three more entries (paid amounts in EUR and DM) behind its first one.
    void addEntries(const std::vector<double>& eur, const std::string& bb = "") {
        int n = 2;
        for (double a : eur)
            appendRecord("vv", {{"AUFTRNR", Value(1042.0)}, {"BB", Value(bb.empty() ? bb : std::to_string(n++))},
                                {"VERSKZ", Value("SKTOL")}, {"NAME1", Value("Sterbekasse Tolde")},
                                {"BEZ_BETREU", Value(a)}, {"BEZ_BETRAG", Value(a * 1.95583)}});
    }
    void setLeading(const std::string& dmeu) {
        withTable("mwstdat", [&](rdd::WorkArea& a) {
            a.goTop();
            a.fieldPut(a.fieldPos("DMEU"), Value(dmeu));
            a.commit();
        });
    }
};

TEST_F(Entries, WindowShowsTitleSumAndFocusAndF10SavesTheTotals) {
    addEntries({500.0, 700.25});
    xbp::ScriptedUser s;
    openInsurance(s);
    s.check([this] {
        EXPECT_EQ(topTitle(), kTitle1042);
        EXPECT_EQ(sumShown(), "1200.25");
        EXPECT_EQ(xbp::focusPart(), entry("VERSKZ"));
        EXPECT_EQ(copy().lastRec(), 10u);
        EXPECT_TRUE(workCopyExists());
    });
    s.key(xbp::xbeK_F10);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(workCopyExists());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto e = entries(1042);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].code, "HANSE");
    EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 1200.25);
    EXPECT_NEAR(caseField(1042, "VERS_SUM").n(), 1200.25 * 1.95583, 0.006);
    EXPECT_NEAR(caseField(1042, "TOTALEU").n(), caseField(1042, "RECHSUMEU").n() - 1200.25, 0.001);
    EXPECT_NEAR(caseField(1042, "TOTAL").n(), caseField(1042, "RECHSUM").n() - caseField(1042, "VERS_SUM").n(), 0.001);
}

}  // namespace
}  // namespace zev::e2e
