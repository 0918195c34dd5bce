// The image painter on a real canvas: what it draws (recorded), the worked fitting values,
// loads that fail, and names outside the working directory.
#include <QImage>
#include <fstream>

#include "mask_fixture.h"
#include "masks/bitview.h"
#include "platform/gra/recorder.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::masks::test {
namespace {

class BitViewTest : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        dlg_ = makeDialog();
        canvas_ = xbp::XbpPart::make<xbp::XbpStatic>();
        canvas_->init(Value(ObjectPtr(dlg_->drawingArea())), Value(), xbp::pointValue({10, 10}),
                      xbp::sizeValue({402, 202}));
        canvas_->create();
        view_ = xbp::XbpPart::make<BitView>();
        view_->init(Value(ObjectPtr(canvas_)));
        view_->create();
        recorder_.install();
    }
    void TearDown() override {
        recorder_.uninstall();
        MaskTest::TearDown();
    }
    static void image(const std::string& file, int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        ASSERT_TRUE(img.save(QString::fromStdString(file)));
    }
    // The rectangle of the one bitmap the last display drew (none: nullopt).
    std::optional<FRect> drawnBitmap() {
        auto items = recorder_.ofKind(gra::RecordedItem::Bitmap);
        recorder_.clear();
        if (items.empty()) return std::nullopt;
        const auto& b = items.back();
        return FRect{b.x1, b.y1, b.x2, b.y2};
    }

    OVDialogPtr dlg_;
    std::shared_ptr<xbp::XbpStatic> canvas_;
    BitViewPtr view_;
    gra::Recorder recorder_;
};

void expectRect(const std::optional<FRect>& r, FRect e, const std::string& what) {
    ASSERT_TRUE(r) << what;
    EXPECT_NEAR(r->x1, e.x1, 1e-6) << what;
    EXPECT_NEAR(r->y1, e.y1, 1e-6) << what;
    EXPECT_NEAR(r->x2, e.x2, 1e-6) << what;
    EXPECT_NEAR(r->y2, e.y2, 1e-6) << what;
}

TEST_F(BitViewTest, ScaledImagesKeepTheirProportionsAndAreCentred) {
    const struct { int w, h; FRect t; } cases[] = {
        {300, 100, {1, 1 + 100.0 / 3, 400, 200 - 100.0 / 3}},
        {100, 200, {151, 1, 250, 200}},
        {100, 100, {101, 1, 300, 200}},
    };
    for (const auto& c : cases) {
        const std::string file = "bild" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        image(file, c.w, c.h);
        ASSERT_TRUE(view_->load(Value(file)));
        EXPECT_FALSE(view_->display());
        expectRect(drawnBitmap(), c.t, file);
    }
    image("klein.png", 100, 50);
    view_->load(Value("klein.png"));
    view_->autoScale = false;
    view_->display();
    expectRect(drawnBitmap(), {151, 76, 250, 125}, "own size");
}

TEST_F(BitViewTest, DisplayClipsToTheCanvasLessABorderAndOutlinesIt) {
    image("b.png", 20, 10);
    view_->load(Value("b.png"));
    view_->display();
    auto clips = recorder_.ofKind(gra::RecordedItem::ClipOn);
    ASSERT_FALSE(clips.empty());
    EXPECT_DOUBLE_EQ(clips.back().x1, 0);
    EXPECT_DOUBLE_EQ(clips.back().y1, 0);
    EXPECT_DOUBLE_EQ(clips.back().x2, 402);
    EXPECT_DOUBLE_EQ(clips.back().y2, 202);
    auto boxes = recorder_.ofKind(gra::RecordedItem::Box);
    ASSERT_FALSE(boxes.empty());
    EXPECT_DOUBLE_EQ(boxes.back().x2, 402);
    EXPECT_DOUBLE_EQ(boxes.back().y2, 202);
    EXPECT_FALSE(recorder_.ofKind(gra::RecordedItem::ClipOff).empty());
}

TEST_F(BitViewTest, TheCanvasPaintCallbackDisplaysTheImage) {
    image("p.png", 40, 40);
    view_->load(Value("p.png"));
    recorder_.clear();
    canvas_->paint(Value::array({Value(1), Value(1), Value(401), Value(201)}));
    expectRect(drawnBitmap(), {101, 1, 300, 200}, "paint");
}

TEST_F(BitViewTest, FailedLoadsKeepOrClearThePicture) {
    image("erst.jpg", 100, 100);
    ASSERT_TRUE(view_->load(Value("erst.jpg")));  // a lower-case ending is a bitmap too
    EXPECT_EQ(view_->file, "erst.jpg");

    EXPECT_FALSE(view_->load(Value("fehlt.png")));  // missing: the previous picture stays
    EXPECT_FALSE(view_->load(Value(42)));
    EXPECT_EQ(view_->mode(), ImageKind::Bitmap);
    view_->display();
    EXPECT_TRUE(drawnBitmap().has_value());

    std::ofstream("notiz.txt") << "kein Bild";
    EXPECT_FALSE(view_->load(Value("notiz.txt")));  // exists, no supported ending: cleared
    EXPECT_EQ(view_->mode(), ImageKind::None);
    EXPECT_EQ(view_->file, "");
    view_->display();
    EXPECT_FALSE(recorder_.ofKind(gra::RecordedItem::Box).empty());  // the outline only
    EXPECT_FALSE(drawnBitmap().has_value());

    std::ofstream("kaputt.png") << "kein PNG";  // a bitmap ending that does not load
    EXPECT_FALSE(view_->load(Value("kaputt.png")));
    EXPECT_EQ(view_->mode(), ImageKind::None);
}

TEST_F(BitViewTest, NamesOutsideTheWorkingDirectoryAreRefused) {
    image("../aussen.png", 10, 10);
    EXPECT_FALSE(view_->load(Value("../aussen.png")));
    EXPECT_FALSE(view_->load(Value(dir() + "/../aussen.png")));
    std::remove("../aussen.png");
    EXPECT_EQ(safeRelativeName("bilder\\kreuz.jpg"), "bilder/kreuz.jpg");
    EXPECT_FALSE(safeRelativeName("C:\\KMRT\\bild.bmp"));
    EXPECT_FALSE(safeRelativeName("a/../../b.png"));
    EXPECT_TRUE(safeRelativeName("a..b.png"));
}

}  // namespace
}  // namespace zev::masks::test
