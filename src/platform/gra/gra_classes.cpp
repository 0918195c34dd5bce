// Class descriptors of the drawing layer's objects, so run-time expressions reach them:
// the devices' common members, XbpPresSpace, XbpFont, XbpPrinter.
#include <QImage>

#include "platform/gra/gra_api.h"
#include "platform/gra/gra_values.h"
#include "platform/gra/printer.h"
#include "platform/gra/pres_space.h"
#include "platform/gra/window_device.h"
#include "platform/rt/error.h"

namespace zev::gra {

namespace {

XbpPresSpace& ps(Object& o) { return static_cast<XbpPresSpace&>(o); }
XbpFont& font(Object& o) { return static_cast<XbpFont&>(o); }
XbpPrinter& prn(Object& o) { return static_cast<XbpPrinter&>(o); }

std::optional<QSizeF> sizeArg(const Value& v) {
    if (!v.isArray() || v.size() < 2) return std::nullopt;
    return QSizeF(v.at(1).n(), v.at(2).n());
}

Value numbers(const std::vector<double>& v) {
    std::vector<Value> out;
    for (double d : v) out.emplace_back(d);
    return Value::array(std::move(out));
}

Value strings(const std::vector<std::string>& v) {
    std::vector<Value> out;
    for (const auto& s : v) out.emplace_back(s);
    return Value::array(std::move(out));
}

}  // namespace

GraDevicePtr deviceOf(const Value& v) {
    if (!v.isObject()) return nullptr;
    if (auto d = std::dynamic_pointer_cast<GraDevice>(v.obj())) return d;
    if (QWidget* w = widgetOf(v)) return windowDevice(w);
    return nullptr;
}

XbpPresSpacePtr presSpaceOf(const Value& v) {
    return v.isObject() ? std::dynamic_pointer_cast<XbpPresSpace>(v.obj()) : nullptr;
}

XbpFontPtr fontOf(const Value& v) {
    return v.isObject() ? std::dynamic_pointer_cast<XbpFont>(v.obj()) : nullptr;
}

const ClassDesc& GraDevice::deviceDesc() {
    static ClassDesc d = [] {
        ClassDesc c("XbpDevice");
        c.member("deviceKind", [](Object& o) { return Value(static_cast<GraDevice&>(o).deviceKind()); }, {},
                 Access::ReadOnly);
        c.member("devName", [](Object& o) { return Value(static_cast<GraDevice&>(o).deviceName()); }, {},
                 Access::ReadOnly);
        // Devices without own resources have nothing to release.
        c.method("destroy", [](Object&, Args&) { return Value(); });
        return c;
    }();
    return d;
}

const ClassDesc& GraDevice::classDesc() const { return deviceDesc(); }

const ClassDesc& XbpPresSpace::presSpaceDesc() {
    static ClassDesc d = [] {
        ClassDesc c("XbpPresSpace");
        c.member("cargo", [](Object& o) { return ps(o).cargo; }, [](Object& o, const Value& v) { ps(o).cargo = v; });
        c.method("create", [](Object& o, Args& a) {
            ps(o).create(deviceOf(a[0]), sizeArg(a[1]), a[2].isNum() ? static_cast<int>(a[2].n()) : GRA_PU_PIXEL);
            return Value(o.self());
        });
        c.method("configure", [](Object& o, Args& a) {
            ps(o).configure(deviceOf(a[0]));
            if (auto s = sizeArg(a[1])) ps(o).create(ps(o).device(), s, a[2].isNum() ? int(a[2].n()) : ps(o).unit());
            return Value(o.self());
        });
        c.method("destroy", [](Object& o, Args&) {
            ps(o).destroy();
            return Value();
        });
        c.method("device", [](Object& o, Args&) {
            const GraDevicePtr& d = ps(o).device();
            return d ? Value(ObjectPtr(d)) : Value();
        });
        c.method("setViewPort", [](Object& o, Args& a) { return rectValue(ps(o).setViewPort(rectOf(a[0]))); });
        c.method("setPageSize", [](Object& o, Args& a) {
            const QSizeF old = ps(o).pageSize();
            const Value res = Value::array({Value(old.width()), Value(old.height())});
            if (auto s = sizeArg(a[0])) ps(o).create(ps(o).device(), s, a[1].isNum() ? int(a[1].n()) : ps(o).unit());
            return res;
        });
        c.method("setAttrArea", [](Object& o, Args& a) {
            return a[0].isArray() ? areaAttrsValue(ps(o).setAreaAttrs(areaAttrsOf(a[0]))) : areaAttrsValue(ps(o).areaAttrs());
        });
        c.method("setAttrLine", [](Object& o, Args& a) {
            return a[0].isArray() ? lineAttrsValue(ps(o).setLineAttrs(lineAttrsOf(a[0]))) : lineAttrsValue(ps(o).lineAttrs());
        });
        c.method("setAttrString", [](Object& o, Args& a) {
            return a[0].isArray() ? stringAttrsValue(ps(o).setStringAttrs(stringAttrsOf(a[0])))
                                  : stringAttrsValue(ps(o).stringAttrs());
        });
        c.method("setFont", [](Object& o, Args& a) {
            XbpFontPtr old = a[0].isObject() ? ps(o).setFont(fontOf(a[0])) : ps(o).font();
            return old ? Value(ObjectPtr(old)) : Value();
        });
        c.method("drawMode", [](Object& o, Args& a) {
            return Value(a[0].isNum() ? ps(o).setDrawMode(int(a[0].n())) : ps(o).drawMode());
        });
        return c;
    }();
    return d;
}

const ClassDesc& XbpPresSpace::classDesc() const { return presSpaceDesc(); }

const ClassDesc& XbpFont::fontDesc() {
    static ClassDesc d = [] {
        ClassDesc c("XbpFont");
        auto nameArg = [](Args& a) { return a[0].isChar() ? a[0].str() : std::string(); };
        c.method("create", [nameArg](Object& o, Args& a) {
            font(o).create(nameArg(a));
            return Value(o.self());
        });
        c.method("configure", [nameArg](Object& o, Args& a) {
            font(o).configure(nameArg(a));
            return Value(o.self());
        });
        c.method("destroy", [](Object&, Args&) { return Value(); });
        c.member("compoundName", [](Object& o) { return Value(font(o).compoundName()); }, {}, Access::ReadOnly);
        c.member("nominalPointSize", [](Object& o) { return Value(font(o).nominalPointSize()); }, {}, Access::ReadOnly);
        c.member("familyName", [](Object& o) { return Value(font(o).familyName()); }, {}, Access::ReadOnly);
        c.member("bold", [](Object& o) { return Value(font(o).spec().bold); }, {}, Access::ReadOnly);
        c.member("italic", [](Object& o) { return Value(font(o).spec().italic); }, {}, Access::ReadOnly);
        return c;
    }();
    return d;
}

const ClassDesc& XbpFont::classDesc() const { return fontDesc(); }

const ClassDesc& XbpPrinter::printerDesc() {
    static ClassDesc d = [] {
        ClassDesc c("XbpPrinter", {&GraDevice::deviceDesc()});
        c.method("create", [](Object& o, Args& a) {
            prn(o).create(a[0].isChar() ? a[0].str() : std::string());
            return Value(o.self());
        });
        c.method("destroy", [](Object& o, Args&) {
            prn(o).destroy();
            return Value();
        });
        c.method("list", [](Object&, Args&) { return strings(PrinterSystem::list()); });
        c.method("paperSize", [](Object& o, Args&) { return numbers(prn(o).paperSize()); });
        c.method("startDoc", [](Object& o, Args& a) {
            return Value(prn(o).startDoc(a[0].isChar() ? a[0].str() : std::string()));
        });
        c.method("newPage", [](Object& o, Args&) { return Value(prn(o).newPage()); });
        c.method("endDoc", [](Object& o, Args&) { return Value(prn(o).endDoc()); });
        c.member("printerName", [](Object& o) { return Value(prn(o).printerName()); }, {}, Access::ReadOnly);
        c.member("outputFile", [](Object& o) { return Value(prn(o).outputFile()); }, {}, Access::ReadOnly);
        return c;
    }();
    return d;
}

const ClassDesc& XbpPrinter::classDesc() const { return printerDesc(); }

}  // namespace zev::gra
