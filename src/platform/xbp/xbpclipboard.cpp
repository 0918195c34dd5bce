#include "platform/xbp/xbpclipboard.h"

#include <QApplication>
#include <QClipboard>

#include "platform/base/cp850.h"
#include "platform/xbp/events.h"

namespace zev::xbp {

std::string XbpClipboard::text() {
    ensureApp();
    QString t = QGuiApplication::clipboard()->text();
    t.replace("\r\n", "\n").replace('\n', "\r\n");
    return fromUtf16(t.toStdU16String());
}

void XbpClipboard::setText(const std::string& cp850Text) {
    ensureApp();
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(toUtf16(cp850Text)));
}

bool XbpClipboard::open() {
    open_ = true;
    return true;
}

bool XbpClipboard::close() {
    bool was = open_;
    open_ = false;
    return was;
}

Value XbpClipboard::getBuffer(int format) const {
    if (!open_ || format != XBPCLPBRD_TEXT) return {};
    std::string t = text();
    return t.empty() ? Value() : Value(t);
}

bool XbpClipboard::setBuffer(const Value& v, int format) {
    if (!open_ || format != XBPCLPBRD_TEXT || !v.isChar()) return false;
    setText(v.str());
    return true;
}

bool XbpClipboard::clear() {
    if (!open_) return false;
    ensureApp();
    QGuiApplication::clipboard()->clear();
    return true;
}

const ClassDesc& XbpClipboard::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpClipboard");
        auto C = [](Object& o) -> XbpClipboard& { return static_cast<XbpClipboard&>(o); };
        c.method("create", [](Object& o, Args&) { return Value(o.self()); });
        c.method("destroy", [C](Object& o, Args&) {
            C(o).close();
            return Value(o.self());
        });
        c.method("open", [C](Object& o, Args&) { return Value(C(o).open()); });
        c.method("close", [C](Object& o, Args&) { return Value(C(o).close()); });
        c.method("clear", [C](Object& o, Args&) { return Value(C(o).clear()); });
        c.method("getBuffer", [C](Object& o, Args& a) {
            return C(o).getBuffer(a[0].isNum() ? int(a[0].n()) : XBPCLPBRD_TEXT);
        });
        c.method("setBuffer", [C](Object& o, Args& a) {
            return Value(C(o).setBuffer(a[0], a[1].isNum() ? int(a[1].n()) : XBPCLPBRD_TEXT));
        });
        c.method("queryFormats", [](Object&, Args&) { return Value::array({Value(int(XBPCLPBRD_TEXT))}); });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp
