#include "layout_fixture.h"
#include "platform/rt/error.h"
#include "sheets/sheet_driver.h"

namespace zev::sheets::test {
namespace {

// Sheets with faults printed through the driver onto the recording printer; the preview
// confirms at once.
class BadInputTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        frame_.reset();  // the driver declares its own sheet variables
        makePrinterTable();
        makeTables({{"best", "AUFTRNR:N:6:0\tNAME:C:20:0\n1042\tMeyer\n"}});
        open(1, "best");
        Functions::add("BPreview", [](Args&) { return Value(); });
        oldHandler_ = setErrorHandler([this](const ErrorInfo& e) {
            errors_.push_back(e.text());
            return Value();  // the user answers No to "Programm beenden?"
        });
    }
    void TearDown() override {
        setErrorHandler(oldHandler_);
        LayoutTest::TearDown();
    }
    Value print(const std::string& sheet) {
        Args a{Value(sheet)};
        return BlattDRG(a);
    }
    std::vector<std::string> errors_;
    ErrorHandler oldHandler_;
};

TEST_F(BadInputTest, AnExpressionErrorIsShownAndThePrintGoesOn) {
    makeSheet("Bl_t", {textRow("Vorher", 1, 2, 1),
                       valueRow("", "v", "", 0, "v", "1 +", 1, 3, 1),            // at load
                       valueRow("", "t", "", 1, "", "&Unbekannt(1)", 1, 4, 1),  // at layout
                       valueRow("", "f", "", 0, "1", "keinfeld", 1, 5, 1),      // no such field
                       textRow("Nachher", 1, 6, 1)});
    makeSheet("Bl_tp", {paramRow("cX1", "&(2 *)")});
    Value total = print("Bl_t");
    EXPECT_TRUE(total.isNum());
    EXPECT_GE(errors_.size(), 4u);
    ASSERT_NE(text("Vorher"), nullptr);
    ASSERT_NE(text("Nachher"), nullptr);
    EXPECT_EQ(text("Nachher")->y1, yOfRow(6));
    EXPECT_EQ(recorder_.ofKind(gra::RecordedItem::EndDoc).size(), 1u);
    EXPECT_FALSE(area(kSheetArea).used());
}

TEST_F(BadInputTest, WithoutAnErrorHandlerTheErrorEndsThePrintButAreasAreRestored) {
    setErrorHandler(nullptr);
    makeSheet("Bl_t", {valueRow("", "v", "", 0, "v", "1 +", 1, 3, 1)});
    rdd::workspace().select(1);
    EXPECT_THROW(print("Bl_t"), RtError);
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    EXPECT_FALSE(area(1).notifier().suspended());
    EXPECT_EQ(vars::get("cLPTSCR").str(), "S");
}

}  // namespace
}  // namespace zev::sheets::test
