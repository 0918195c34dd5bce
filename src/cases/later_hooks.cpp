#include "cases/later_hooks.h"

#include "platform/base/cp850.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"

namespace zev::cases {

using namespace zev::literals;

std::string notAvailableText() { return "Diese Funktion ist noch nicht verfügbar."_cp; }

namespace {

// BlattDRG(cDatei, cTitle, oDlg1, nXsize, nYsize, cLPTSCR_Loc, cCP, nAnzahl, @nt): nothing is
// printed, so the result is NIL (as after a preview ended without printing).
void standIn(const char* name) {
    if (Functions::exists(name)) return;
    Functions::add(
        name,
        [](Args&) {
            xbp::MsgBox(notAvailableText());
            return Value();
        },
        FunctionKind::Application);
}

}  // namespace

void registerLaterHooks() {
    for (const char* name : {"BlattDRG"}) standIn(name);
}

}  // namespace zev::cases
