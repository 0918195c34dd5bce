#include "sheets/char_register.h"

#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "sheets/char_sheet_print.h"
#include "sheets/classic_groups.h"
#include "sheets/escape_helpers.h"
#include "sheets/kinship.h"
#include "sheets/kurzlang.h"
#include "sheets/print_layer.h"
#include "sheets/value_entry.h"

namespace zev::sheets {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }
double num(const Args& a, size_t i) { return a[i].isNum() ? a[i].n() : 0; }
int inum(const Args& a, size_t i) { return static_cast<int>(num(a, i)); }

void registerPrintLayer() {
    app("Drucker_anW", [](Args& a) { return Value(Drucker_anW(inum(a, 0))); });
    app("Drucker_an", [](Args& a) { return Value(Drucker_an(inum(a, 0))); });
    app("Drucker_aus", [](Args&) { return Value(Drucker_aus()); });
    app("NeueSeite", [](Args&) { return Value(NeueSeite()); });
    app("Drucker_aus_", [](Args&) { return Value(Drucker_aus_()); });
    app("Drucker_an_", [](Args& a) { return Value(Drucker_an_(inum(a, 0))); });
    app("Drucker_anW_", [](Args& a) { return Value(Drucker_anW_(inum(a, 0))); });
    installSageWriter();  // Sage itself is registered with start-up
}

void registerCharacterSheets() {
    app("BlattDR_", [](Args& a) { return BlattDR_(a); });
    app("RepDruck1", [](Args& a) {
        return Value(RepDruck1(a[0], str(a, 1), str(a, 2), str(a, 3), num(a, 4), str(a, 5)));
    });
}

void registerEscapes() {
    app("ZS_", [](Args& a) { return Value(ZS_(num(a, 0), num(a, 1))); });
    app("Fdr_", [](Args& a) {
        Fdr_(str(a, 0), str(a, 1));
        return Value();
    });
}

void registerGrammar() {
    app("Verwum", [](Args& a) { return Value(Verwum(str(a, 0))); });
    // cVerwandt2 and cIhr come by reference ("@"); a value passed plainly stays as it was.
    app("DerDes", [](Args& a) {
        std::string verwandt2 = str(a, 1);
        std::string ihr = str(a, 2);
        const std::string phrase = DerDes(str(a, 0), verwandt2, ihr);
        a.set(1, Value(verwandt2));
        a.set(2, Value(ihr));
        return Value(phrase);
    });
}

void registerEntryDialog() {
    app("BSEingabe", [](Args& a) { return a[0].isArray() ? BSEingabe(a[0], a[1]) : Value::array({}); });
    app("Kurzlang", [](Args& a) { return a[0].isChar() ? Value(Kurzlang(a[0].str())) : a[0]; });
}

}  // namespace

void registerCharPrint() {
    registerPrintLayer();
    registerCharacterSheets();
    registerEscapes();
    registerGrammar();
    registerEntryDialog();
}

}  // namespace zev::sheets
