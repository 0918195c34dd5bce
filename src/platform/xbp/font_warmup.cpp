#include "platform/xbp/font_warmup.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <system_error>

#include "platform/xbp/look.h"

namespace zev::xbp {

namespace {

void readDefaultFonts() {
    // The letters, digits and signs a window shows first; measuring them loads their glyphs.
    const QString sample = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-+*/()%&\"'?!"
        "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u20ac");
    QFont plain = defaultFont();
    QFont bold = plain;
    bold.setBold(true);
    for (const QFont& f : {plain, bold}) (void)QFontMetrics(f).horizontalAdvance(sample);
}

}  // namespace

FontWarmUp::FontWarmUp() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    try {
        thread_ = std::thread(readDefaultFonts);
    } catch (const std::system_error&) {
        // no thread to be had: the first window reads its fonts itself
    }
}

FontWarmUp::~FontWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace zev::xbp
