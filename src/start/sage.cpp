#include "start/sage.h"

#include "platform/macro/stdlib.h"
#include "platform/rt/vars.h"
#include "platform/xbp/xbpcrt.h"

namespace zev {

namespace {
SageWriter& writer() {
    static SageWriter w;
    return w;
}
}  // namespace

Value Sage(const Value& nRow, const Value& nCol, const Value& cSay) {
    if (writer()) return writer()(nRow, nCol, cSay);
    start::sageOnConsole(nRow, nCol, cSay);
    return Value();
}

SageWriter setSageWriter(SageWriter w) {
    SageWriter old = std::move(writer());
    writer() = std::move(w);
    return old;
}

namespace start {

void sageOnConsole(const Value& nRow, const Value& nCol, const Value& cSay) {
    Value mode = vars::get("cLPTSCR");
    if (!mode.isChar() || !mode.str().starts_with("S")) return;
    xbp::console().say(static_cast<int>(nRow.n()), static_cast<int>(nCol.n()),
                       cSay.isChar() ? cSay.str() : macro::displayText(cSay));
}

}  // namespace start
}  // namespace zev
