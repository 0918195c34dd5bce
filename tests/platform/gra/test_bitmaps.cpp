// Bitmaps: the resources 1001-1019, files in the four formats, drawing stretched.
#include <QFile>
#include <QImage>
#include <fstream>
#include <map>
#include <set>

#include "gra_test_env.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/simple_devices.h"
#include "platform/gra/textures.h"
#include "platform/rt/functions.h"
#include "platform/xbp/xbpbitmap.h"

namespace zev::gra::test {

using Bitmaps = GraFixture;

// The textures are the pictures the masks were designed on: every pixel stays as it was
// first drawn (a checksum of the pixels per resource).
const std::map<int, quint32> kPixelSums = {
    {1001, 2893013812u}, {1002, 819168787u}, {1003, 1382579972u}, {1004, 1041477163u},
    {1005, 4037053911u}, {1006, 1139311748u}, {1007, 3235741458u}, {1008, 4171421492u},
    {1009, 2669469449u}, {1010, 3438849937u}, {1011, 1013786946u}, {1012, 2587624374u},
    {1013, 849205978u}, {1014, 3775954402u}, {1015, 3516277445u}, {1016, 2026877330u},
    {1017, 4238474693u}, {1018, 2593832933u}, {1019, 2201608595u},
};

quint32 pixelSum(const QImage& img) {
    quint32 h = 2166136261u;  // FNV-1a over the pixels, row by row
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) h = (h ^ img.pixel(x, y)) * 16777619u;
    return h;
}

// Pictures asked for ahead are painted on threads of their own, all at once, and are the same
// pictures when they are asked for (first in the file, so that the pictures are not painted yet).
TEST_F(Bitmaps, PicturesPaintedAheadAreTheSame) {
    for (int id = kFirstBitmapResource - 1; id <= kLastBitmapResource + 1; ++id) paintBitmapResourceAhead(id);
    for (int id = kLastBitmapResource; id >= kFirstBitmapResource; --id) {
        auto img = bitmapResource(id);
        ASSERT_TRUE(img) << id;
        EXPECT_EQ(pixelSum(*img), kPixelSums.at(id)) << id;
    }
    EXPECT_FALSE(bitmapResource(kFirstBitmapResource - 1));
    EXPECT_FALSE(bitmapResource(kLastBitmapResource + 1));
}

TEST_F(Bitmaps, ResourcesHaveTheirSizesAndAreQuietTextures) {
    const std::map<int, QSize> sizes = {
        {1001, {94, 94}},   {1002, {94, 94}},   {1003, {94, 94}},   {1004, {128, 128}}, {1005, {480, 320}},
        {1006, {480, 320}}, {1007, {94, 94}},   {1008, {94, 94}},   {1009, {94, 94}},   {1010, {94, 94}},
        {1011, {94, 94}},   {1012, {256, 256}}, {1013, {94, 94}},   {1014, {94, 94}},   {1015, {64, 64}},
        {1016, {64, 64}},   {1017, {64, 64}},   {1018, {64, 64}},   {1019, {94, 94}},
    };
    std::set<qint64> distinct;
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        auto img = bitmapResource(id);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->size(), size);
        // A background: light everywhere (text stays readable on it) but not a flat colour.
        int minGray = 255, maxGray = 0;
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x) {
                const int g = qGray(img->pixel(x, y));
                minGray = std::min(minGray, g);
                maxGray = std::max(maxGray, g);
            }
        EXPECT_GT(minGray, 110);
        EXPECT_GT(maxGray - minGray, 3);
        distinct.insert(img->cacheKey() ^ qHash(QByteArray(reinterpret_cast<const char*>(img->constBits()), img->sizeInBytes())));
    }
    EXPECT_EQ(distinct.size(), sizes.size());
    EXPECT_FALSE(bitmapResource(1000));
    EXPECT_FALSE(bitmapResource(1020));
}

TEST_F(Bitmaps, ResourcesKeepTheirPixels) {
    for (const auto& [id, sum] : kPixelSums) {
        auto img = bitmapResource(id);
        ASSERT_TRUE(img) << id;
        EXPECT_EQ(pixelSum(*img), sum) << id;
    }
}

// The window layer gets the textures on first use, the same pictures; a resource removed
// there stays removed.
TEST_F(Bitmaps, WindowLayerPaintsResourcesOnFirstUse) {
    installBitmapResources();
    for (int id : {1001, 1012, 1019}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(xbp::bitmapResource(id), *bitmapResource(id));
    }
    EXPECT_TRUE(xbp::bitmapResource(1020).isNull());
    xbp::registerBitmapResource(1013, QImage());
    EXPECT_TRUE(xbp::bitmapResource(1013).isNull());
    installBitmapResources();
    xbp::registerBitmapResource(1013, *bitmapResource(1013));
    EXPECT_EQ(xbp::bitmapResource(1013), *bitmapResource(1013));
}

TEST_F(Bitmaps, LoadsBmpJpgPngAndGif) {
    QImage src(6, 4, QImage::Format_RGB32);
    src.fill(Qt::red);
    for (const char* ext : {"bmp", "jpg", "png"})
        ASSERT_TRUE(src.save(QString::fromStdString((dir / ("bild." + std::string(ext))).string())));
    // Qt writes no GIF: a 1 x 1 GIF written byte by byte.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                 0x44, 0x01, 0x00, 0x3B};
    QFile f(QString::fromStdString((dir / "bild.GIF").string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(gif), sizeof gif);
    f.close();
    for (const char* name : {"bild.bmp", "bild.jpg", "bild.png", "bild.GIF"}) {
        SCOPED_TRACE(name);
        auto img = loadImageFile((dir / name).string());
        ASSERT_TRUE(img);
        EXPECT_GT(qRed(img->pixel(0, 0)), 200);
        EXPECT_LT(qGreen(img->pixel(0, 0)), 60);
    }
    std::ofstream((dir / "text.png")) << "kein Bild";
    EXPECT_FALSE(loadImageFile((dir / "text.png").string()));
    EXPECT_FALSE(loadImageFile((dir / "fehlt.bmp").string()));
}

// A 2 x 2 bitmap stretched over a rectangle keeps its orientation: its top row is at the
// top of the rectangle (y upward on the page).
TEST_F(Bitmaps, DrawnStretchedIntoTargetRectangle) {
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));    // top left red
    src.setPixel(1, 0, qRgb(0, 255, 0));    // top right green
    src.setPixel(0, 1, qRgb(0, 0, 255));    // bottom left blue
    src.setPixel(1, 1, qRgb(255, 255, 0));  // bottom right yellow
    ASSERT_TRUE(src.save(QString::fromStdString((dir / "quad.png").string())));
    registerGraFunctions();
    auto dev = std::make_shared<ImageDevice>(QSize(300, 300), 254);
    auto ps = std::make_shared<XbpPresSpace>();
    ps->create(dev, std::nullopt, GRA_PU_LOMETRIC);
    const Value psv{ObjectPtr(ps)};
    const Value target = Value::array({Value(100), Value(50), Value(300), Value(250)});
    EXPECT_TRUE(Functions::call("GraBitmap", {psv, Value((dir / "quad.png").string()), target}).l());
    const QImage& img = dev->image();
    // Page (150, 200) is the upper left quarter of the target: image row 300 - 200.
    EXPECT_GT(qRed(img.pixel(130, 80)), 200);
    EXPECT_GT(qGreen(img.pixel(270, 80)), 200);
    EXPECT_LT(qRed(img.pixel(270, 80)), 60);
    EXPECT_GT(qBlue(img.pixel(130, 230)), 200);
    EXPECT_EQ(img.pixel(50, 150), qRgb(255, 255, 255));  // left of the target: untouched
    const RecordedItem r = rec.ofKind(RecordedItem::Bitmap).at(0);
    EXPECT_EQ(r.file, (dir / "quad.png").string());
    EXPECT_EQ((std::vector<double>{r.x1, r.y1, r.x2, r.y2}), (std::vector<double>{100, 50, 300, 250}));

    // A resource by number; fractional rectangles are kept as given.
    const Value frac = Value::array({Value(0.5), Value(1.25), Value(80.75), Value(60.5)});
    EXPECT_TRUE(Functions::call("GraBitmap", {psv, Value(1005), frac}).l());
    const RecordedItem res = rec.ofKind(RecordedItem::Bitmap).at(1);
    EXPECT_EQ(res.file, "#1005");
    EXPECT_EQ(res.x2, 80.75);
    EXPECT_FALSE(Functions::call("GraBitmap", {psv, Value("fehlt.bmp"), target}).l());
}

}  // namespace zev::gra::test

namespace zev::gra::test {

// The window layer's bitmap objects load the textures by number and draw through GraBitmap.
TEST_F(Bitmaps, XbpBitmapObjectsLoadResourcesAndDraw) {
    registerGraFunctions();
    auto bmp = std::make_shared<xbp::XbpBitmap>();
    ASSERT_TRUE(bmp->loadResource(1005));
    EXPECT_EQ(bmp->xSize(), 480);
    EXPECT_EQ(bmp->ySize(), 320);
    auto dev = std::make_shared<ImageDevice>(QSize(100, 100), 254);
    auto ps = std::make_shared<XbpPresSpace>();
    ps->create(dev, std::nullopt, GRA_PU_LOMETRIC);
    const Value target = Value::array({Value(0), Value(0), Value(100), Value(100)});
    EXPECT_TRUE(Functions::call("GraBitmap", {Value{ObjectPtr(ps)}, Value{ObjectPtr(bmp)}, target}).l());
    EXPECT_EQ(rec.ofKind(RecordedItem::Bitmap).size(), 1u);
    EXPECT_NE(dev->image().pixel(50, 50), qRgb(255, 255, 255));
    auto empty = std::make_shared<xbp::XbpBitmap>();
    EXPECT_FALSE(Functions::call("GraBitmap", {Value{ObjectPtr(ps)}, Value{ObjectPtr(empty)}, target}).l());
}

}  // namespace zev::gra::test

namespace zev::gra::test {

// GraBitmap with a bitmap object and the object's own draw method record the file (or the
// resource) the picture came from, with the target rectangle as given.
TEST_F(Bitmaps, BitmapObjectsRecordTheirSourceOnTheRecordingDevice) {
    registerGraFunctions();
    QImage src(4, 2, QImage::Format_RGB32);
    src.fill(Qt::blue);
    ASSERT_TRUE(src.save(QString::fromStdString((dir / "logo.png").string())));
    const std::string asGiven = (dir / "LOGO.PNG").string();  // found without regard to case
    auto file = std::make_shared<xbp::XbpBitmap>();
    ASSERT_TRUE(file->loadFile(asGiven));
    EXPECT_EQ(file->fileName(), asGiven);
    auto resource = std::make_shared<xbp::XbpBitmap>();
    ASSERT_TRUE(resource->loadResource(1005));

    auto ps = std::make_shared<XbpPresSpace>();
    ps->create(std::make_shared<RecordingDevice>(), QSizeF(2100, 2970), GRA_PU_LOMETRIC);
    const Value psv{ObjectPtr(ps)};
    auto rect = [](double x1, double y1, double x2, double y2) {
        return Value::array({Value(x1), Value(y1), Value(x2), Value(y2)});
    };
    EXPECT_TRUE(Functions::call("GraBitmap", {psv, Value{ObjectPtr(file)}, rect(100, 200, 900, 600)}).l());
    EXPECT_TRUE(file->send("draw", {psv, rect(10.5, 20, 30, 40.25)}).l());
    EXPECT_TRUE(resource->send("draw", {psv, rect(0, 0, 2100, 2970), Value(), Value(1), Value(3)}).l());

    struct Want {
        std::string file;
        std::vector<double> corners;
    };
    const std::vector<Want> want = {
        {asGiven, {100, 200, 900, 600}}, {asGiven, {10.5, 20, 30, 40.25}}, {"#1005", {0, 0, 2100, 2970}}};
    const auto drawn = rec.ofKind(RecordedItem::Bitmap);
    ASSERT_EQ(drawn.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].device, "recording");
        EXPECT_EQ(drawn[i].file, want[i].file);
        EXPECT_EQ((std::vector<double>{drawn[i].x1, drawn[i].y1, drawn[i].x2, drawn[i].y2}), want[i].corners);
    }

    // Nothing to draw, no target or no space: .F. and nothing recorded.
    auto empty = std::make_shared<xbp::XbpBitmap>();
    EXPECT_FALSE(empty->send("draw", {psv, rect(0, 0, 10, 10)}).l());
    EXPECT_FALSE(file->send("draw", {psv, Value("kein Rechteck")}).l());
    EXPECT_FALSE(file->send("draw", {Value(), rect(0, 0, 10, 10)}).l());
    EXPECT_FALSE(file->loadFile((dir / "fehlt.png").string()));
    EXPECT_EQ(file->fileName(), asGiven) << "a failed load keeps the picture and its name";
    EXPECT_EQ(rec.ofKind(RecordedItem::Bitmap).size(), want.size());
}

}  // namespace zev::gra::test
