#include "platform/gra/xbp_font.h"

#include "platform/gra/text_metrics.h"

namespace zev::gra {

FontRef XbpFont::fromName(const std::string& compoundName) {
    FontRef r;
    r.spec = xbp::parseCompoundName(compoundName);
    if (r.spec.face.empty()) r.spec.face = "Arial";
    r.compoundName = compoundName;
    return r;
}

FontRef XbpFont::defaultFont() { return fromName("10.Arial"); }

XbpFont& XbpFont::create(const std::string& compoundName) {
    if (!compoundName.empty()) ref_ = fromName(compoundName);
    return *this;
}

double XbpFont::nominalPointSize() const {
    return ref_.spec.points > 0 ? ref_.spec.points : kDefaultPointSize;
}

std::string XbpFont::familyName() const { return xbp::fontFamily(ref_.spec.face); }

}  // namespace zev::gra
