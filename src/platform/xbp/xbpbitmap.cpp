#include "platform/xbp/xbpbitmap.h"

#include <QDir>
#include <QFileInfo>
#include <map>

#include "platform/base/cp850.h"

namespace zev::xbp {

using namespace zev::literals;

namespace {

std::map<int, QImage>& resources() {
    static std::map<int, QImage> r;
    return r;
}

QString qs(const std::string& cp) { return QString::fromStdU16String(toUtf16(cp)); }

BitmapDrawHook& drawHook() {
    static BitmapDrawHook hook;
    return hook;
}

}  // namespace

void setBitmapDrawHook(BitmapDrawHook hook) { drawHook() = std::move(hook); }

BitmapResourceProvider& provider() {
    static BitmapResourceProvider p;
    return p;
}

void registerBitmapResource(int id, const QImage& image) {
    // A removed resource stays removed, also when a provider could paint it.
    resources()[id] = image;
}

void setBitmapResourceProvider(BitmapResourceProvider p) { provider() = std::move(p); }

QImage bitmapResource(int id) {
    auto it = resources().find(id);
    if (it != resources().end()) return it->second;
    if (!provider()) return QImage();
    QImage img = provider()(id);
    if (!img.isNull()) resources()[id] = img;
    return img;
}

std::string resolveFileNoCase(const std::string& fileName) {
    QString name = qs(fileName);
    QFileInfo fi(name);
    if (fi.exists()) return fileName;
    QDir dir = fi.dir();
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return fromUtf16(dir.filePath(e).toStdU16String());
    return {};
}

bool XbpBitmap::loadFile(const std::string& fileName) {
    std::string path = resolveFileNoCase(fileName);
    if (path.empty()) {
        error_ = "Bilddatei nicht gefunden: "_cp + fileName;
        return false;
    }
    QImage img(qs(path));
    if (img.isNull()) {
        error_ = "Bilddatei kann nicht gelesen werden: "_cp + fileName;
        return false;
    }
    image_ = img;
    error_.clear();
    fileName_ = fileName;
    resourceId_ = 0;
    return true;
}

bool XbpBitmap::loadResource(int id) {
    QImage img = bitmapResource(id);
    if (img.isNull()) {
        error_ = "Bitmap-Ressource fehlt: "_cp + std::to_string(id);
        return false;
    }
    image_ = img;
    error_.clear();
    fileName_.clear();
    resourceId_ = id;
    return true;
}

std::string XbpBitmap::sourceName() const {
    return resourceId_ ? "#" + std::to_string(resourceId_) : fileName_;
}

bool XbpBitmap::draw(const Value& presSpace, const Value& target, const Value& source) const {
    const BitmapDrawHook& hook = drawHook();
    return hook && !image_.isNull() && hook(*this, presSpace, target, source);
}

const ClassDesc& XbpBitmap::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpBitmap");
        auto self = [](Object& o) -> XbpBitmap& { return static_cast<XbpBitmap&>(o); };
        c.method("create", [](Object& o, Args&) { return Value(o.self()); });
        c.method("destroy", [](Object& o, Args&) { return Value(o.self()); });
        c.method("loadFile", [self](Object& o, Args& a) {
            return Value(a[0].isChar() && self(o).loadFile(a[0].str()));
        });
        // load(cDll, nId): a resource by number (the library name is not used).
        c.method("load", [self](Object& o, Args& a) {
            return Value(a[1].isNum() && self(o).loadResource(static_cast<int>(a[1].n())));
        });
        c.method("draw", [self](Object& o, Args& a) { return Value(self(o).draw(a[0], a[1], a[2])); });
        c.member("xSize", [self](Object& o) { return Value(self(o).xSize()); }, {}, Access::ReadOnly);
        c.member("ySize", [self](Object& o) { return Value(self(o).ySize()); }, {}, Access::ReadOnly);
        return c;
    }();
    return d;
}

bool XbpMetafile::loadFile(const std::string& fileName) {
    error_ = "Metafile-Format wird nicht unterstützt: "_cp + fileName;
    return false;
}

const ClassDesc& XbpMetafile::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpMetafile");
        c.method("create", [](Object& o, Args&) { return Value(o.self()); });
        c.method("destroy", [](Object& o, Args&) { return Value(o.self()); });
        c.method("load", [](Object& o, Args& a) {
            return Value(static_cast<XbpMetafile&>(o).loadFile(a[0].isChar() ? a[0].str() : std::string()));
        });
        c.method("loadFile", [](Object& o, Args& a) {
            return Value(static_cast<XbpMetafile&>(o).loadFile(a[0].isChar() ? a[0].str() : std::string()));
        });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp
