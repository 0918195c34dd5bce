// The Gra functions of the function registry. Each takes the presentation space first; a
// call without a space (or with a wrong argument) draws nothing and answers .F.
#include <QFile>

#include "platform/gra/gra_api.h"
#include "platform/gra/gra_values.h"
#include "platform/gra/printer.h"
#include "platform/gra/text_metrics.h"
#include "platform/gra/textures.h"
#include "platform/rt/functions.h"
#include "platform/xbp/xbpbitmap.h"

namespace zev::gra {

std::shared_ptr<const QImage> loadImageFile(const std::string& cp850Name) {
    // Names from tables and settings are found without regard to case, as all files are.
    const std::string path = cp850Name.empty() ? std::string() : xbp::resolveFileNoCase(cp850Name);
    auto img = std::make_shared<QImage>();
    if (path.empty() || !img->load(toQString(path)) || img->isNull()) return nullptr;
    return img;
}

void installBitmapResources() {
    xbp::setBitmapResourceProvider([](int id) {
        auto img = id >= kFirstBitmapResource && id <= kLastBitmapResource ? bitmapResource(id) : nullptr;
        return img ? *img : QImage();
    });
}

void drawBitmap(XbpPresSpace& ps, std::shared_ptr<const QImage> image, const std::string& file,
                const GraRect& target, const GraRect& source) {
    if (!image || image->isNull()) return;
    ps.bitmap(std::move(image), file, target, source);
}

namespace {

// A window-layer bitmap object, recorded under the file (or resource) it came from.
bool drawXbpBitmap(XbpPresSpace& ps, const xbp::XbpBitmap& bmp, const Value& target, const Value& source) {
    auto t = rectOf(target);
    if (!t || bmp.image().isNull()) return false;
    drawBitmap(ps, std::make_shared<const QImage>(bmp.image()), bmp.sourceName(), *t,
               rectOf(source).value_or(GraRect{}));
    return true;
}

// XbpBitmap:draw(oPS, ...) reaches this layer through the window layer's hook.
void installBitmapDrawHook() {
    xbp::setBitmapDrawHook([](const xbp::XbpBitmap& bmp, const Value& ps, const Value& target, const Value& source) {
        XbpPresSpacePtr p = presSpaceOf(ps);
        return p && drawXbpBitmap(*p, bmp, target, source);
    });
}

using Fn = Value (*)(XbpPresSpace&, Args&);

// Wraps a function whose first argument is the presentation space.
void addPs(const char* name, Fn fn) {
    Functions::add(name, [fn](Args& a) -> Value {
        XbpPresSpacePtr p = presSpaceOf(a[0]);
        return p ? fn(*p, a) : Value(false);
    });
}

Value graStringAt(XbpPresSpace& ps, Args& a) {
    auto p = pointOf(a[1]);
    if (!p || !a[2].isChar()) return Value(false);
    ps.stringAt(*p, a[2].str());
    return Value(true);
}

Value graLine(XbpPresSpace& ps, Args& a) {
    auto p1 = pointOf(a[1]);
    auto p2 = pointOf(a[2]);
    if (!p2) return Value(false);
    ps.line(p1.value_or(ps.currentPos()), *p2);
    return Value(true);
}

Value graBox(XbpPresSpace& ps, Args& a) {
    auto p1 = pointOf(a[1]);
    auto p2 = pointOf(a[2]);
    if (!p2) return Value(false);
    ps.box(p1.value_or(ps.currentPos()), *p2, a[3].isNum() ? static_cast<int>(a[3].n()) : GRA_OUTLINE);
    return Value(true);
}

Value graCaptionStr(XbpPresSpace& ps, Args& a) {
    auto p1 = pointOf(a[1]);
    auto p2 = pointOf(a[2]);
    if (!p1 || !p2 || !a[3].isChar()) return Value(false);
    ps.captionStr(*p1, *p2, a[3].str(),
                  a[4].isNum() ? static_cast<int>(a[4].n()) : GRA_CAPTION_LEFT | GRA_CAPTION_VCENTER);
    return Value(true);
}

Value graSetFont(XbpPresSpace& ps, Args& a) {
    if (XbpFontPtr f = fontOf(a[1])) ps.setFont(f);
    const XbpFontPtr& cur = ps.font();
    return cur ? Value(ObjectPtr(cur)) : Value();
}

Value graSetAttrArea(XbpPresSpace& ps, Args& a) {
    return a[1].isArray() ? areaAttrsValue(ps.setAreaAttrs(areaAttrsOf(a[1]))) : areaAttrsValue(ps.areaAttrs());
}

Value graSetAttrLine(XbpPresSpace& ps, Args& a) {
    return a[1].isArray() ? lineAttrsValue(ps.setLineAttrs(lineAttrsOf(a[1]))) : lineAttrsValue(ps.lineAttrs());
}

Value graSetAttrString(XbpPresSpace& ps, Args& a) {
    return a[1].isArray() ? stringAttrsValue(ps.setStringAttrs(stringAttrsOf(a[1])))
                          : stringAttrsValue(ps.stringAttrs());
}

Value graQueryTextBox(XbpPresSpace& ps, Args& a) {
    const auto box = ps.queryTextBox(a[1].isChar() ? a[1].str() : std::string());
    std::vector<Value> pts;
    for (const GraPoint& p : box) pts.push_back(pointValue(p));
    return Value::array(std::move(pts));
}

Value graSegOpen(XbpPresSpace& ps, Args& a) {
    return Value(ps.segOpen(a[2].isNum() ? static_cast<int>(a[2].n()) : 0));
}

Value graSegClose(XbpPresSpace& ps, Args&) { return Value(ps.segClose()); }

Value graSegDraw(XbpPresSpace& ps, Args& a) {
    return Value(a[1].isNum() && ps.segDraw(static_cast<int>(a[1].n())));
}

Value graSegDestroy(XbpPresSpace& ps, Args& a) {
    if (a[1].isNum()) ps.segDestroy(static_cast<int>(a[1].n()));
    else ps.segDestroyAll();
    return Value();
}

Value graSegDrawMode(XbpPresSpace& ps, Args& a) {
    return Value(a[1].isNum() ? ps.setDrawMode(static_cast<int>(a[1].n())) : ps.drawMode());
}

// GraBitmap(ps, xBitmap, aTarget[, aSource]): xBitmap an XbpBitmap, a file name or a
// resource number.
Value graBitmap(XbpPresSpace& ps, Args& a) {
    if (auto bmp = a[1].isObject() ? std::dynamic_pointer_cast<xbp::XbpBitmap>(a[1].obj()) : nullptr)
        return Value(drawXbpBitmap(ps, *bmp, a[2], a[3]));
    auto target = rectOf(a[2]);
    if (!target) return Value(false);
    std::shared_ptr<const QImage> img;
    std::string file;
    if (a[1].isChar()) {
        file = a[1].str();
        img = loadImageFile(file);
    } else if (a[1].isNum()) {
        const int id = static_cast<int>(a[1].n());
        img = bitmapResource(id);
        file = "#" + std::to_string(id);
    }
    if (!img) return Value(false);
    drawBitmap(ps, img, file, *target, rectOf(a[3]).value_or(GraRect{}));
    return Value(true);
}

Value graPathBegin(XbpPresSpace& ps, Args&) {
    ps.pathBegin();
    return Value(true);
}

Value graPathEnd(XbpPresSpace& ps, Args&) {
    ps.pathEnd();
    return Value(true);
}

Value graPathClip(XbpPresSpace& ps, Args& a) { return Value(ps.pathClip(!a[1].isLogical() || a[1].l())); }

}  // namespace

void registerGraFunctions() {
    static bool done = false;
    if (done) return;
    done = true;
    addPs("GraStringAt", graStringAt);
    addPs("GraLine", graLine);
    addPs("GraBox", graBox);
    addPs("GraCaptionStr", graCaptionStr);
    addPs("GraSetFont", graSetFont);
    addPs("GraSetAttrArea", graSetAttrArea);
    addPs("GraSetAttrLine", graSetAttrLine);
    addPs("GraSetAttrString", graSetAttrString);
    addPs("GraQueryTextBox", graQueryTextBox);
    addPs("GraSegOpen", graSegOpen);
    addPs("GraSegClose", graSegClose);
    addPs("GraSegDraw", graSegDraw);
    addPs("GraSegDestroy", graSegDestroy);
    addPs("GraSegDrawMode", graSegDrawMode);
    addPs("GraBitmap", graBitmap);
    addPs("GraPathBegin", graPathBegin);
    addPs("GraPathEnd", graPathEnd);
    addPs("GraPathClip", graPathClip);

    installBitmapResources();
    installBitmapDrawHook();
    registerClass("XbpPresSpace", [](Args&) { return ObjectPtr(std::make_shared<XbpPresSpace>()); });
    registerClass("XbpFont", [](Args& a) { return ObjectPtr(std::make_shared<XbpFont>(presSpaceOf(a[0]))); });
    registerClass("XbpPrinter", [](Args&) { return ObjectPtr(std::make_shared<XbpPrinter>()); });
}

}  // namespace zev::gra
