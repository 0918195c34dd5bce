#include "insurance/print_layer.h"

#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"

namespace zev::insurance {

using namespace zev::literals;

bool printLayerReady() {
    for (const char* f : {"Drucker_anW", "Sage", "NeueSeite", "Drucker_aus"})
        if (!Functions::exists(f)) {
            xbp::MsgBox("Diese Funktion ist noch nicht verfügbar."_cp);
            return false;
        }
    return true;
}

void druckerAnW() { Functions::call("Drucker_anW", {Value(2)}); }

void sage(int nRow, int nCol, const Value& cSay) { Functions::call("Sage", {Value(nRow), Value(nCol), cSay}); }

void endPrintout() {
    if (characterPrinter()) Functions::call("NeueSeite", {});
    Functions::call("Drucker_aus", {});
}

bool characterPrinter() { return !masks::textArg(vars::get("cLPT")).starts_with("LPTA"); }

}  // namespace zev::insurance
