// The case mask class on a small mask with a browse: after a record move of its work area it
// refreshes its browses (and leaves the pointer where the move put it), except for the move
// codes other than 9 and while a browse has the focus.
#include "cases/bestff.h"

#include <sys/stat.h>

#include <fstream>

#include "cases_fixture.h"
#include "editctl/editctl.h"
#include "masks/masks.h"
#include "masks/ovdialog.h"
#include "masks/value_util.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/text_tables.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpbrowse.h"
#include "start/start_functions.h"

namespace zev::cases::test {
namespace {

const char* kMask =
    "FIELD_POS:N:3:0\tFIELD_TYPE:C:1:0\tFIELD_NAME:C:20:0\tFIELD_LEN:N:3:0\tFIELD_DEC:N:3:0\t"
    "TEXT:C:60:0\tZAHL_FORM:C:20:0\tTAB_STOP:L:1:0\tSPAT:N:7:2\tZEIT:N:7:2\tBRT:N:7:2\tHOT:N:7:2\t"
    "SPAF:N:7:2\tZEIF:N:7:2\tBRF:N:7:2\tHOF:N:7:2\n"
    "10\tA\t\t\t\t\t\tF\t5\t5\t500\t350\t\t\t\t\n"
    "20\tC\tNAME\t20\t\tName\t\tT\t5\t1\t80\t20\t100\t1\t150\t20\n"
    "30\tB\t\t\t\tListe\t\tF\t5\t5\t400\t250\t\t\t\t\n"
    "31\tS\tNAME\t20\t-1\tName\t\tF\t\t\t\t\t\t\t\t\n"
    "510\tA\t\t\t\t\t\tF\t5\t5\t300\t100\t\t\t\t\n"
    "520\tC\tNAME\t20\t\tName\t\tT\t5\t1\t80\t20\t100\t1\t150\t20\n";

const char* kCases =
    "AUFTRNR:N:6:0\tNAME:C:20:0\n#index xauftrnr str(auftrnr,6,0)\n"
    "1\tAnton\n2\tBerta\n3\tCaesar\n4\tDora\n5\tEmil\n";

class BestFFTest : public CasesTest {
protected:
    void SetUp() override {
        CasesTest::SetUp();
        xbp::ensureApp();
        editctl::registerEditControls();
        start::registerFunctions();
        masks::registerMasks();
        xbp::resetEventState();
        xbp::setDesktopSize({800, 600});
        ::mkdir("text", 0755);
        std::ofstream("text/s_test.txt") << kMask;
        std::ofstream("text/best.txt") << kCases;
        rdd::makeTablesFromText("text", ".");
        cases_ = &open(1, "best", {"xauftrnr"});
        cases_->goTop();
        dlg_ = xbp::XbpPart::make<masks::OVDialog>();
        dlg_->init(Value(), Value(), xbp::pointValue({50, 50}), xbp::sizeValue({600, 400}));
        dlg_->create();
        dlg_->drawingArea()->cargo = Value(ObjectPtr(dlg_));
    }
    void TearDown() override {
        if (mask_) area(1).notifier().remove(mask_);
        if (dlg_) dlg_->destroy();
        xbp::resetEventState();
        CasesTest::TearDown();
    }

    BestFFPtr build(double from, double to) {
        masks::MaskArgs a;
        a.oParent = Value(ObjectPtr(dlg_->drawingArea()));
        a.oOwner = Value(ObjectPtr(dlg_));
        a.nBz = 25;
        a.cFF = "s_test";
        a.nAnf = from;
        a.nEnd = to;
        a.nA = 1;
        mask_ = BestFF::build(a);
        if (masks::count(mask_->BrowseFeld) > 0) browse()->refreshAll();  // the first reading
        return mask_;
    }
    std::shared_ptr<xbp::XbpBrowse> browse() {
        return std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(mask_->BrowseFeld.at(1)));
    }
    // The browse's first row as read last (reading moves the work area: notifications off).
    std::string firstRow() {
        auto b = browse();
        const uint32_t rec = cases_->recNo();
        cases_->notifier().suspend();
        b->forceStable();
        cases_->goTo(rec);
        cases_->notifier().resume();
        return b->getColumn(1)->cell(1).text;
    }
    // Renames a case behind the browse's back (no notification).
    void rename(uint32_t recno, const char* name) {
        const uint32_t rec = cases_->recNo();
        cases_->notifier().suspend();
        cases_->goTo(recno);
        cases_->fieldPut(2, Value(name));
        cases_->goTo(rec);
        cases_->notifier().resume();
    }

    rdd::WorkArea* cases_ = nullptr;
    std::shared_ptr<masks::OVDialog> dlg_;
    BestFFPtr mask_;
};

TEST_F(BestFFTest, KeepsItsWorkAreaAndStartsItsAreasWithTheParent) {
    auto m = build(0, 499);
    EXPECT_EQ(m->VArea, 1);
    EXPECT_EQ(m->BEArea.at(1).obj(), ObjectPtr(dlg_->drawingArea()));
    EXPECT_EQ(m->BENr, 2);
    EXPECT_EQ(masks::count(m->BrowseFeld), 1u);
    EXPECT_EQ(masks::count(m->editControls), 1u);
    EXPECT_EQ(m->get("VArea").n(), 1);
}

TEST_F(BestFFTest, AMoveRefreshesTheBrowsesAndKeepsThePointer) {
    build(0, 499);
    ASSERT_EQ(firstRow().substr(0, 5), "Anton");
    rename(3, "Carla");
    cases_->skip(2);
    EXPECT_EQ(cases_->recNo(), 3u);
    auto b = browse();
    EXPECT_TRUE(b->stable());  // read at once, while the notifications were off
    EXPECT_EQ(b->getColumn(1)->cell(b->rowPos()).text.substr(0, 5), "Carla");
    EXPECT_FALSE(cases_->notifier().suspended());
}

TEST_F(BestFFTest, OtherCodesAndAFocusedBrowseRefreshNothing) {
    auto m = build(0, 499);
    ASSERT_EQ(firstRow().substr(0, 5), "Anton");
    rename(1, "Anna");
    for (int code : {rdd::kNotifyBeforeMove, rdd::kNotifyBottom, rdd::kNotifyTop})
        m->notify(rdd::kDbNotification, Value(code), Value());
    EXPECT_EQ(firstRow().substr(0, 5), "Anton");
    xbp::SetAppFocus(browse());
    m->notify(rdd::kDbNotification, Value(rdd::kNotifyMoved), Value());
    EXPECT_EQ(firstRow().substr(0, 5), "Anton");
}

TEST_F(BestFFTest, AMaskWithoutBrowseAndADestroyedMaskIgnoreMoves) {
    auto spouse = build(500, 999);
    EXPECT_EQ(masks::count(spouse->BrowseFeld), 0u);
    cases_->skip(1);  // notified: nothing to refresh, the pointer stays where the move put it
    EXPECT_EQ(cases_->recNo(), 2u);
    EXPECT_FALSE(cases_->notifier().suspended());
    area(1).notifier().remove(spouse);
    cases_->goTop();
    // The case form's browse outlives its destroyed mask (the window owns it): a move no
    // longer reads it again.
    auto form = build(0, 499);
    auto b = browse();
    ASSERT_EQ(firstRow().substr(0, 5), "Anton");
    form->destroy();
    rename(1, "Anna");
    cases_->skip(1);
    EXPECT_EQ(cases_->recNo(), 2u);
    EXPECT_EQ(b->getColumn(1)->cell(1).text.substr(0, 5), "Anton");
}

}  // namespace
}  // namespace zev::cases::test
