#include "cases/address_pick.h"
#include "cases/app_quit.h"
#include "cases/bestff.h"
#include "cases/case_search.h"
#include "cases/case_window.h"
#include "cases/cases.h"
#include "cases/expr_helpers.h"
#include "cases/navigation.h"
#include "cases/new_order.h"
#include "cases/postcode.h"
#include "cases/spouse.h"
#include "cases/totals.h"
#include "platform/rt/functions.h"
#include "start/startup.h"

namespace zev::cases {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }
double num(const Args& a, size_t i) { return a[i].isNum() ? a[i].n() : 0; }
int inum(const Args& a, size_t i) { return static_cast<int>(num(a, i)); }
DayNum date(const Args& a, size_t i) { return a[i].isDate() ? a[i].d() : 0; }

void registerNavigation() {
    app("ZumAnfang", [](Args& a) { return Value(ZumAnfang(inum(a, 0))); });
    app("Zurueck", [](Args& a) { return Value(Zurueck(inum(a, 0))); });
    app("Vorwaerts", [](Args& a) { return Value(Vorwaerts(inum(a, 0))); });
    app("ZumEnde", [](Args& a) { return Value(ZumEnde(inum(a, 0))); });
    app("VorSkip", [](Args& a) { return Value(VorSkip(inum(a, 0))); });
    app("Loeschen", [](Args& a) {
        Loeschen(a[0], num(a, 1));
        return Value();
    });
    app("SatzGetBest", [](Args&) { return SatzGetBest(); });
    app("BestGeaendert", [](Args&) { return Value(BestGeaendert()); });
    app("SatzPutBest", [](Args& a) { return SatzPutBest(a[0]); });
    app("SatzGet", [](Args&) { return SatzGet(); });
    app("SatzDiff", [](Args&) { return SatzDiff(); });
    app("SatzPut", [](Args&) { return Value(SatzPut()); });
    app("Trckng", [](Args&) { return Value(Trckng()); });
}

void registerHelpers() {
    app("Suchen", [](Args& a) {
        Suchen(a[0], a[1], inum(a, 2), inum(a, 3));
        return Value();
    });
    app("BestSuch", [](Args& a) { return Value(BestSuch(str(a, 0), str(a, 1), a[2])); });
    app("Ehe", [](Args& a) { return Value(Ehe(a[0], inum(a, 1), inum(a, 2))); });
    app("Ehedialog", [](Args& a) { return Value(Ehedialog(a[0], str(a, 1), inum(a, 2), inum(a, 3))); });
    app("KVWAdressen", [](Args& a) {
        KVWAdressen(str(a, 0), a[1], str(a, 2), str(a, 3), str(a, 4), str(a, 5));
        return Value();
    });
    app("Ansprech", [](Args& a) { return Ansprech(a[0], a[1], a[2]); });
    app("Neu", [](Args& a) { return Neu(a[0], a[1], inum(a, 2), inum(a, 3)); });
    app("AppQuit", [](Args& a) { return Value(AppQuit(a[0])); });
    app("SummenSetzen", [](Args&) {
        SummenSetzen();
        return Value();
    });
    app("Plz", [](Args& a) { return Value(Plz(str(a, 0), str(a, 1))); });
    app("MMzuMonat", [](Args& a) { return Value(MMzuMonat(date(a, 0))); });
    app("ORTohnePLZ", [](Args& a) { return Value(ORTohnePLZ(str(a, 0))); });
    app("DatumDifferenz", [](Args& a) {
        DatumDifferenz(a[0], a[1], str(a, 2));
        return Value();
    });
    app("bestp", [](Args& a) {
        bestp(str(a, 0));
        return Value();
    });
}

}  // namespace

void registerFunctions() {
    registerNavigation();
    registerHelpers();
    registerBestFF();
    setBestp(CaseWindow);
}

}  // namespace zev::cases
