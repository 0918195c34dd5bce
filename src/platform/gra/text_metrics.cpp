#include "platform/gra/text_metrics.h"

#include <QFontMetricsF>
#include <map>
#include <memory>

#include "platform/base/cp850.h"

namespace zev::gra {

namespace {

std::string cacheKey(const xbp::FontSpec& spec) {
    return xbp::fontFamily(spec.face) + (spec.bold ? "|b" : "|") + (spec.italic ? "i" : "");
}

const QFontMetricsF& metricsFor(const xbp::FontSpec& spec) {
    static std::map<std::string, std::unique_ptr<QFontMetricsF>> cache;
    auto& slot = cache[cacheKey(spec)];
    if (!slot) slot = std::make_unique<QFontMetricsF>(referenceFont(spec));
    return *slot;
}

}  // namespace

QString toQString(std::string_view cp850) {
    const std::u16string u = zev::toUtf16(cp850);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

QFont referenceFont(const xbp::FontSpec& spec) {
    const std::string family = xbp::fontFamily(spec.face);
    QFont f(toQString(family));
    if (family.find("Mono") != std::string::npos) f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(kReferencePixelSize);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    return f;
}

double emSize(const xbp::FontSpec& spec, double unitsPerInch) {
    const double pt = spec.points > 0 ? spec.points : kDefaultPointSize;
    return pt * unitsPerInch / 72.0;
}

TextExtent measureText(const xbp::FontSpec& spec, std::string_view cp850, double unitsPerInch) {
    const QFontMetricsF& fm = metricsFor(spec);
    const double scale = emSize(spec, unitsPerInch) / kReferencePixelSize;
    TextExtent e;
    e.width = fm.horizontalAdvance(toQString(cp850)) * scale;
    e.ascent = fm.ascent() * scale;
    e.descent = fm.descent() * scale;
    return e;
}

}  // namespace zev::gra
