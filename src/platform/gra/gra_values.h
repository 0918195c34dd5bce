// Conversions between run-time values and the drawing layer's types: points {x, y},
// rectangles {x1, y1, x2, y2}, sizes {w, h} and attribute arrays.
#pragma once

#include <optional>

#include "platform/gra/gra_types.h"
#include "platform/rt/value.h"

namespace zev::gra {

std::optional<GraPoint> pointOf(const Value& v);
std::optional<GraRect> rectOf(const Value& v);
Value pointValue(GraPoint p);
Value rectValue(const GraRect& r);

// Attribute arrays: NIL elements take the default value.
AreaAttrs areaAttrsOf(const Value& v);
LineAttrs lineAttrsOf(const Value& v);
StringAttrs stringAttrsOf(const Value& v);
Value areaAttrsValue(const AreaAttrs& a);
Value lineAttrsValue(const LineAttrs& a);
Value stringAttrsValue(const StringAttrs& a);

}  // namespace zev::gra
