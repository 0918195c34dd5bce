#include "platform/gra/gra_values.h"

namespace zev::gra {

namespace {

double num(const Value& v, size_t i, double dflt = 0) {
    const Value e = v.at(i);
    return e.isNum() ? e.n() : dflt;
}

int intAt(const Value& v, size_t i, int dflt) {
    const Value e = v.at(i);
    return e.isNum() ? static_cast<int>(e.n()) : dflt;
}

Value n(double d) { return Value(d); }

}  // namespace

std::optional<GraPoint> pointOf(const Value& v) {
    if (!v.isArray() || v.size() < 2) return std::nullopt;
    return GraPoint{num(v, 1), num(v, 2)};
}

std::optional<GraRect> rectOf(const Value& v) {
    if (!v.isArray() || v.size() < 4) return std::nullopt;
    return GraRect{num(v, 1), num(v, 2), num(v, 3), num(v, 4)};
}

Value pointValue(GraPoint p) { return Value::array({n(p.x), n(p.y)}); }

Value rectValue(const GraRect& r) { return Value::array({n(r.x1), n(r.y1), n(r.x2), n(r.y2)}); }

AreaAttrs areaAttrsOf(const Value& v) {
    AreaAttrs d;
    return {intAt(v, 1, d.color), intAt(v, 2, d.backColor), intAt(v, 3, d.mixMode), intAt(v, 4, d.bgMixMode),
            intAt(v, 5, d.symbol)};
}

LineAttrs lineAttrsOf(const Value& v) {
    LineAttrs d;
    return {intAt(v, 1, d.color), intAt(v, 2, d.mixMode), intAt(v, 3, d.width), intAt(v, 4, d.type)};
}

StringAttrs stringAttrsOf(const Value& v) {
    StringAttrs d;
    StringAttrs a;
    a.color = intAt(v, 1, d.color);
    a.backColor = intAt(v, 2, d.backColor);
    a.mixMode = intAt(v, 3, d.mixMode);
    a.bgMixMode = intAt(v, 4, d.bgMixMode);
    a.hAlign = intAt(v, 9, d.hAlign);
    a.vAlign = intAt(v, 10, d.vAlign);
    return a;
}

Value areaAttrsValue(const AreaAttrs& a) {
    return Value::array({Value(a.color), Value(a.backColor), Value(a.mixMode), Value(a.bgMixMode), Value(a.symbol)});
}

Value lineAttrsValue(const LineAttrs& a) {
    return Value::array({Value(a.color), Value(a.mixMode), Value(a.width), Value(a.type)});
}

Value stringAttrsValue(const StringAttrs& a) {
    return Value::array({Value(a.color), Value(a.backColor), Value(a.mixMode), Value(a.bgMixMode), Value(), Value(),
                         Value(), Value(), Value(a.hAlign), Value(a.vAlign), Value(), Value()});
}

}  // namespace zev::gra
