#include "admin/layout_drawing.h"

#include <cstring>

#include "admin/table_access.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"

namespace zev::admin {

namespace {

// One filled and outlined box in an area colour.
void colouredBox(gra::XbpPresSpace& ps, double x1, double y1, double x2, double y2, int colour) {
    gra::AreaAttrs a = ps.areaAttrs();
    a.color = colour;
    ps.setAreaAttrs(a);
    ps.box({x1, y1}, {x2, y2}, gra::GRA_OUTLINEFILL);
}

bool oneOf(char code, const char* codes) { return code != '\0' && std::strchr(codes, code) != nullptr; }

// Walks the visible records of an area from its first one with the notifications suspended
// and puts the record pointer back afterwards.
template <class Fn>
void walkArea(int nA, Fn fn) {
    rdd::WorkArea& a = rdd::workspace().area(nA);
    if (!a.used()) return;
    SuspendNotifications quiet(a);
    const uint32_t rec = a.recNo();
    for (a.goTop(); !a.eof(); a.skip(1)) fn(a);
    a.goTo(rec);
}

// The rows of a mask: a row value below 1 is relative to the previous row of its kind, any
// other counts down from the base line.
double rowY(double value, double previous, double baseLine, double nBz) {
    return value < 1 ? previous + nBz * value : baseLine + nBz - nBz * value;
}

double numberVar(const char* name) {
    Value v = vars::get(name);
    return v.isNum() ? v.n() : 0;
}

}  // namespace

bool Zeichnen(gra::XbpPresSpace& oPS, int nA, double nAnf, double nEnd) {
    const double nV = xbp::desktopSize().w / 800.0;
    const double nBz = 25 * nV;
    double baseLine = 505 * nV;
    double fieldY = 0, labelY = 0, x0 = 0, y0 = 0;
    walkArea(nA, [&](rdd::WorkArea& a) {
        const double pos = fieldNumber(a, "FIELD_POS");
        if (pos < nAnf || pos > nEnd) return;
        const std::string type = fieldText(a, "FIELD_TYPE");
        const char code = type.empty() ? '\0' : type[0];
        const double spaf = fieldNumber(a, "SPAF"), zeif = fieldNumber(a, "ZEIF");
        const double brf = fieldNumber(a, "BRF"), hof = fieldNumber(a, "HOF");
        const double spat = fieldNumber(a, "SPAT"), zeit = fieldNumber(a, "ZEIT");
        const double brt = fieldNumber(a, "BRT"), hot = fieldNumber(a, "HOT");
        if (code == 'A') {
            x0 = y0 = 0;
            baseLine = hot * nV - 35 * nV;
        }
        fieldY = oneOf(code, "CNDLMPT") ? rowY(zeif, fieldY, baseLine, nBz) : zeif * nV;
        colouredBox(oPS, spaf * nV + x0, fieldY + y0, (spaf + brf) * nV + x0, fieldY + hof * nV + y0,
                    gra::GRA_CLR_BACKGROUND);
        labelY = oneOf(code, "CNDLP") ? rowY(zeit, labelY, baseLine, nBz) : zeit * nV;
        const int labelColour = code == 'P'              ? gra::GRA_CLR_NEUTRAL
                                : oneOf(code, "CNDLM") ? gra::GRA_CLR_PALEGRAY
                                                         : gra::GRA_CLR_WHITE;
        colouredBox(oPS, spat * nV + x0, labelY + y0, (spat + brt) * nV + x0, labelY + hot * nV + y0,
                    labelColour);
        if (code == 'A') {
            x0 = spat * nV;
            y0 = zeit * nV;
        }
    });
    return true;
}

bool Zeichnen2(gra::XbpPresSpace& oPS, int nA) {
    constexpr double kColumn = 2.5, kRow = 3.625;
    walkArea(nA, [&](rdd::WorkArea& a) {
        double nZei = numberVar("nZei"), nSpa = numberVar("nSpa");
        const double zeile = fieldNumber(a, "ZEILE"), spalte = fieldNumber(a, "SPALTE");
        nZei = zeile < 1 ? nZei - zeile : zeile;
        nSpa = spalte < 1 ? nSpa - spalte : spalte;
        if (!isEmptyValue(Value(fieldText(a, "TEXT")))) {
            colouredBox(oPS, nSpa * kColumn, nZei * kRow, nSpa * kColumn + 10 * kColumn, nZei * kRow + kRow,
                        gra::GRA_CLR_RED);
            nSpa += 11 * kColumn;
        }
        colouredBox(oPS, nSpa * kColumn, nZei * kRow, nSpa * kColumn + 10 * kColumn, nZei * kRow + kRow,
                    gra::GRA_CLR_NEUTRAL);
        vars::assign("nZei", Value(nZei));
        vars::assign("nSpa", Value(nSpa));
    });
    return true;
}

}  // namespace zev::admin
