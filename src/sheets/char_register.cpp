#include "sheets/char_register.h"

#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "sheets/escape_helpers.h"
#include "sheets/kinship.h"
#include "sheets/kurzlang.h"
#include "sheets/value_entry.h"

namespace zev::sheets {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }
double num(const Args& a, size_t i) { return a[i].isNum() ? a[i].n() : 0; }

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
    registerEscapes();
    registerGrammar();
    registerEntryDialog();
}

}  // namespace zev::sheets
