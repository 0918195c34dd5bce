#include "masks/value_util.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "registers/series_pick.h"

namespace zev {

namespace {

constexpr int kCopy = 18;

void say(int row, int col, const Value& v) { Functions::call("Sage", {Value(row), Value(col), v}); }

// A field of the current line named by a variable (bZ1, bZ2, v_p).
Value fieldNamedBy(rdd::WorkArea& a, const char* variable) {
    const std::string name = masks::textArg(vars::get(variable));
    const int pos = a.fieldPos(name);
    return pos > 0 ? a.fieldGet(pos) : Value();
}

}  // namespace

// The list of all series lines on the character grid: title and heading on the first page,
// one or two rows per line from row 6, a new page after row 60.
bool SerieDruck(const Value&) {
    rdd::WorkArea& copy = rdd::workspace().area(kCopy);
    Functions::call("Drucker_anW", {Value(2)});
    copy.goTop();
    say(2, 8, Value("Liste der Serien-Leistungen:"));
    say(4, 8, Value("Nr  Art/Lstg Leistung" + std::string(34, ' ') + "VK-Preis/" + masks::textArg(vars::get("w_g"))));
    const bool twoLines = masks::intArg(vars::get("nBezZeil")) == 2;
    int r = 6;
    while (!copy.eof()) {
        say(r, 6, copy.fieldGet(copy.fieldPos("ZEILE")));
        say(r, 10, copy.fieldGet(copy.fieldPos("ART")));
        say(r, 18, fieldNamedBy(copy, "bZ1"));
        if (twoLines) say(++r, 18, fieldNamedBy(copy, "bZ2"));
        say(r, 65, fieldNamedBy(copy, "v_p"));
        copy.skip(1);
        if (r > 60) {
            if (!copy.eof()) Functions::call("NeueSeite", {});
            r = 6;
        } else {
            ++r;
        }
    }
    Functions::call("NeueSeite", {});
    Functions::call("Drucker_aus", {});
    copy.goTop();
    copy.skip(0);
    return true;
}

}  // namespace zev
