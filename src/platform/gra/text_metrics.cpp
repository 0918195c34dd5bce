#include "platform/gra/text_metrics.h"

#include <QFontMetricsF>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/base/cp850.h"

namespace zev::gra {

namespace {

std::string cacheKey(const xbp::FontSpec& spec) {
    return xbp::fontFamily(spec.face) + (spec.bold ? "|b" : "|") + (spec.italic ? "i" : "");
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The reference metrics of one font and the advances of the texts measured with it. A sheet
// measures the same texts when it is laid out, laid out again and drawn; shaping a text is
// what measuring costs, so each text is shaped once. The advances are the font's own, so a
// text measures the same whether it is remembered or not.
struct FontMeasure {
    explicit FontMeasure(const xbp::FontSpec& spec) : metrics(referenceFont(spec)) {}
    QFontMetricsF metrics;
    std::unordered_map<std::string, double, TextHash, std::equal_to<>> advances;
};

// Bounds the remembered advances of one font; a long session starts afresh beyond it.
constexpr size_t kMaxRememberedTexts = 200000;

FontMeasure& measureFor(const xbp::FontSpec& spec) {
    static std::map<std::string, std::unique_ptr<FontMeasure>> cache;
    auto& slot = cache[cacheKey(spec)];
    if (!slot) slot = std::make_unique<FontMeasure>(spec);
    return *slot;
}

double referenceAdvance(FontMeasure& f, std::string_view cp850) {
    const auto known = f.advances.find(cp850);
    if (known != f.advances.end()) return known->second;
    if (f.advances.size() >= kMaxRememberedTexts) f.advances.clear();
    const double advance = f.metrics.horizontalAdvance(toQString(cp850));
    f.advances.emplace(std::string(cp850), advance);
    return advance;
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
    FontMeasure& f = measureFor(spec);
    const QFontMetricsF& fm = f.metrics;
    const double scale = emSize(spec, unitsPerInch) / kReferencePixelSize;
    TextExtent e;
    e.width = referenceAdvance(f, cp850) * scale;
    e.ascent = fm.ascent() * scale;
    e.descent = fm.descent() * scale;
    return e;
}

}  // namespace zev::gra
