#include "insurance/insurance.h"
#include "insurance/insurer_register.h"
#include "insurance/printouts.h"
#include "insurance/vers_eingabe.h"
#include "insurance/vers_rows.h"
#include "insurance/versff.h"
#include "platform/rt/functions.h"
#include "registers/register_ff.h"

namespace zev::insurance {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

void registerEntries() {
    app("VersEingabe", [](Args& a) {
        VersEingabe(str(a, 0), a[1]);
        return Value();
    });
    app("VersSuch", [](Args& a) { return Value(VersSuch(a[0], str(a, 1))); });
    app("VersNeu", [](Args& a) { return Value(VersNeu(a[0])); });
    app("VersEntf", [](Args& a) { return Value(VersEntf(a[0])); });
}

void registerInsurers() {
    registers::registerMaskClass("AdressFF", "cAdrBM");
    app("AdressEingabe", [](Args& a) { return Value(AdressEingabe(a[0])); });
    app("AdressNeu", [](Args& a) { return Value(AdressNeu(a[0])); });
    app("AdressEntf", [](Args& a) { return Value(AdressEntf(a[0])); });
    app("AdressSuch", [](Args& a) { return Value(AdressSuch(a[0], str(a, 1))); });
}

void registerPrintouts() {
    app("VERSDRUCKA", [](Args& a) { return Value(VERSDRUCKA(str(a, 0), a[1])); });
    app("KuvertKlein", [](Args&) {
        KuvertKlein();
        return Value();
    });
    app("KuvertGross", [](Args&) {
        KuvertGross();
        return Value();
    });
    app("Vollmacht", [](Args&) {
        Vollmacht();
        return Value();
    });
    app("AdressBrief", [](Args& a) { return Value(AdressBrief(a[0], a[1], a[2], a[3], a[4])); });
    app("AdressKuvert", [](Args& a) { return Value(AdressKuvert(a[0], a[1], a[2], a[3])); });
}

}  // namespace

void registerFunctions() {
    registerVersFF();
    registerEntries();
    registerPrintouts();
    registerInsurers();
}

}  // namespace zev::insurance
